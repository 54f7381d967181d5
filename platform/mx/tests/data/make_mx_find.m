% The answers of find with a count that MxBuiltinsTest.cpp compares with (GNU Octave 7, run by hand:
%   octave --no-gui --quiet make_mx_find.m
% ): size and values of each case, one line per case.
cases = {{[0 3 0 5 6], 2}, {[0; 3; 0; 5], 1}, {zeros(0, 0), 1}, {[0 0], 1}, {[1 2], 0}, {zeros(1, 0), 2}, ...
         {zeros(2, 2), 2}, {[1 2; 3 0], 5}, {[NaN 0 -1], 3}};
for k = 1:numel(cases)
  r = find(cases{k}{1}, cases{k}{2});
  printf('%d %d:', size(r)); printf(' %g', r); printf('\n');
end
for n = {1.5, -1}
  try, find([1 2], n{1}); catch e, disp(e.message); end
end
