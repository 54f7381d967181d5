% Reference values of the run time's tangent, arctangent, repmat, sort along a dimension, linear interpolation
% with NaN outside the nodes, unique and std, written by GNU Octave 7 (run by hand from this folder:
%   octave --no-gui --quiet make_mx_shape_builtins.m   and commit mx_shape_builtins.txt).
% Each line: name, number of dimensions, the sizes, then the values in storage order. The inputs are built the
% same way by MxBuiltinsTest.cpp.
f = fopen('mx_shape_builtins.txt', 'w');
function put(f, name, x)
  x = double(x);
  d = size(x);
  fprintf(f, '%s %d', name, numel(d));
  fprintf(f, ' %d', d);
  fprintf(f, ' %.17g', x(:));
  fprintf(f, '\n');
end
t = [-1.2 -0.3 0 0.25 0.7853981633974483 1.3 1.5707963267948966];
put(f, 'tan', tan(t));
q = [-Inf -4 -0.5 0 0.1 1 3.5 1e6 Inf NaN];
put(f, 'atan', atan(q));
put(f, 'atan_matrix', atan([0.2 -3; 7 0.01]));
put(f, 'repmat_col', repmat([1; 2; 3], 1, 4));
put(f, 'repmat_row', repmat([0.5 0.25], 3, 1));
put(f, 'repmat_block', repmat([1 2; 3 4], 2, 3));
S = [3 1 NaN 2; 0.5 0.5 -1 NaN; 4 NaN NaN 4];
[s, p] = sort(S, 2); put(f, 'sort2', s); put(f, 'sort2_perm', p);
[s, p] = sort(S, 1); put(f, 'sort1', s); put(f, 'sort1_perm', p);
x = [0.1 0.4 0.45 1.2]; y = [2 -1 0.5 3];
put(f, 'interp1', interp1(x, y, [0 0.1 0.25 0.4 0.449 0.45 1 1.2 1.3], 'linear'));
put(f, 'unique', unique([3 1 2 3 NaN 1 0.5]));
put(f, 'unique_col', unique([4; 4; 1; 2]));
put(f, 'std_col', std([0.2; 0.21; 0.19; 0.2; 0.205]));
fclose(f);
