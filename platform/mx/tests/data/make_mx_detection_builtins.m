% Reference values of the run time's set operations, arctangent, decimal logarithm, range, left division and the
% weighted smoothing spline with a given parameter, written by GNU Octave 7 with package splines (run by hand
% from this folder:  octave --no-gui --quiet make_mx_detection_builtins.m  and commit mx_detection_builtins.txt).
% Each line: name, number of dimensions, the sizes, then the values in storage order. MxBuiltinsTest.cpp builds
% the same inputs.
pkg load splines
f = fopen('mx_detection_builtins.txt', 'w');
function put(f, name, x)
  x = double(x);
  d = size(x);
  fprintf(f, '%s %d', name, numel(d));
  fprintf(f, ' %d', d);
  fprintf(f, ' %.17g', x(:));
  fprintf(f, '\n');
end
a = [5 3 9 3 1 7]; b = [7 2 3 8 2];
put(f, 'union_rows', union(a, b));
put(f, 'union_col', union(a', b));
put(f, 'intersect_rows', intersect(a, b));
put(f, 'setdiff_rows', setdiff(a, b));
put(f, 'setdiff_col', setdiff(a', b));
put(f, 'atan', atan([-Inf -2 -0.5 0 0.25 1 30 Inf]));
put(f, 'log10', log10([0 1e-3 0.5 1 2 10 12345]));
M = [1 4 -2; 7 0 3; 2 9 3; -5 1 8];
put(f, 'range_matrix', range(M));
put(f, 'range_row', range([3 -1 4 1 5]));
A = [4 -2 1; 3 6 -4; 2 1 8]; B = [12 1; -25 0; 32 2];
put(f, 'mldivide_square', A \ B);
D = [ones(6, 1) (1:6)' ((1:6)').^2]; y = [2.1; 3.9; 8.2; 13.8; 22.1; 31.9];
put(f, 'mldivide_tall', D \ y);
x = [1 2 3 4 5 6 7 8]; v = [1.2 1.9 3.4 3.7 5.6 5.8 7.4 8.1]; w = [1 2 1 3 1 1 2 1];
pp = csaps(x, v, 0.3, [], w);
put(f, 'csaps_w03', fnval(pp, [1 1.5 2 4.25 8]));
put(f, 'csaps_w05_sites', csaps(x, v, 0.5, x, w));
fclose(f);
