{ A script without a window: Main runs when the script is performed. }
procedure Main;
begin
  ShowMessage('Hello');
end;

end.
