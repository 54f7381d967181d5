% Reference values of the run time's data built-ins and the smoothing spline, written by GNU Octave with the
% splines package (run by hand from this folder:  octave --no-gui --quiet make_mx_data_builtins.m  and commit
% mx_data_builtins.txt). Each line: name, number of dimensions, the sizes, then the values in storage order.
% The inputs are built the same way by MxBuiltinsTest.cpp.
pkg load splines
v = [3 1 NaN 4 1 5 9 2 6 5];
M = [4 1 7; 2 9 3; 8 1 6; 2 2 10];
x = [0 0.5 1.7 2 3.1 4 5.5 6 7.2 8];
y = sin(x) + 0.1 * x .^ 2;
w = [1 2 1 0.5 1 3 1 1 2 1];
f = fopen('mx_data_builtins.txt', 'w');
function put(f, name, x)
  x = double(x);
  d = size(x);
  fprintf(f, '%s %d', name, numel(d));
  fprintf(f, ' %d', d);
  fprintf(f, ' %.17g', x(:));
  fprintf(f, '\n');
end
[s, i] = sort(v); put(f, 'sort_v', s); put(f, 'sort_v_perm', i);
[s, i] = sort(M); put(f, 'sort_M', s); put(f, 'sort_M_perm', i);
[u, i] = unique([3 1 4 1 5 9 2 6 5 3], 'last'); put(f, 'unique_row', u); put(f, 'unique_row_last', i);
[u, i] = unique([2; 7; 2; 1; 7], 'last'); put(f, 'unique_col', u); put(f, 'unique_col_last', i);
put(f, 'histc_row', histc([60.2 61 61.5 63 64 59 65 64.99], 60:1:64));
put(f, 'histc_col', histc([1; 2; 2; 3.5; 4], [1; 2; 3; 4]));
put(f, 'colon_frac', 60.3:1:65.2);
put(f, 'colon_step', 1:0.1:1.5);
put(f, 'round', round([-2.5 -1.5 -0.5 0.5 1.5 2.5 2.4999]));
put(f, 'sign', sign([-3 0 2.5]));
put(f, 'median_M', median(M));
put(f, 'median_v4', median([4 1 3 2]));
[m, i] = max([NaN 2 7 7 NaN]); put(f, 'max_nan', [m i]);
[m, i] = min([NaN 2 1 1]); put(f, 'min_nan', [m i]);
xi = [-0.5 0 0.25 1.7 2.5 7.9 8 8.5];
put(f, 'pchip', interp1(x, y, xi, 'pchip', NA));
put(f, 'pchip_flat', interp1([1 2 3 4], [1 1 2 2], [1.5 2.5 3.5], 'pchip', NA));
put(f, 'csaps_w', csaps(x, y, 0.8, xi, w));
put(f, 'csaps_1', csaps(x, y, 1, xi));
put(f, 'csaps_0', csaps(x, y, 0, xi));
put(f, 'csaps_2pts', csaps([1 3], [2 6], 0.5, [0 2 4]));
pp = csaps(x, y, 0.3);
put(f, 'fnval_pp', ppval(pp, [0.1 3 6.5]));
fclose(f);
