% Reference values of the run time's median along a given dimension, written by GNU Octave 7 (run by hand from
% this folder:   octave --no-gui --quiet make_mx_median_builtins.m   and commit mx_median_builtins.txt).
% Each line: name, number of dimensions, the sizes, then the values in storage order. The inputs are built the
% same way by MxBuiltinsTest.cpp.
f = fopen('mx_median_builtins.txt', 'w');
function put(f, name, x)
  x = double(x);
  d = size(x);
  fprintf(f, '%s %d', name, numel(d));
  fprintf(f, ' %d', d);
  fprintf(f, ' %.17g', x(:));
  fprintf(f, '\n');
end
A = [3 1 4 1 5; 9 2 6 5 3; 5 8 9 7 9; 0.5 -2 NaN 4 1];
put(f, 'median_dim2', median(A, 2));
put(f, 'median_dim1', median(A, 1));
put(f, 'median_dim2_even', median(A(:, 1:4), 2));
put(f, 'median_row_dim2', median([4 -1 2.5 7], 2));
put(f, 'median_col_dim2', median([4; -1; 2.5], 2));
put(f, 'median_dim3', median(A, 3));
B = reshape(1:24, 2, 3, 4); B(2, 2, 3) = -5;
put(f, 'median_page_dim2', median(B, 2));
fclose(f);
