{ A script with a window: the main block runs first, then the window opens;
  the window's events call the routines below. }
procedure FormCreate(Sender);
begin
end;

begin
end.
