% Reference values of the array run time's built-ins, written by GNU Octave (run by hand from this folder:
%   octave --no-gui --quiet make_mx_builtins.m
% and commit mx_builtins.txt). Each line: name, number of dimensions, the sizes, then the values in storage
% order. The inputs are built the same way by MxBuiltinsTest.cpp.
A = [1 2 3; 4 5 6];
B = reshape(1:24, 2, 3, 4) / 7;
v = [3 1 4 1 5 9 2 6];
M = [4 1 7; 2 9 3; 8 5 6; 1 2 10];
K = [0.7 0.2 0.05; 0.25 0.6 0.15; 0.05 0.2 0.8];
R = [1 2 3; 2 4 6; 1 0 1];
P = [4 1 0; 1 3 1; 0 1 2];
f = fopen('mx_builtins.txt', 'w');
function put(f, name, x)
  x = double(x);
  d = size(x);
  fprintf(f, '%s %d', name, numel(d));
  fprintf(f, ' %d', d);
  fprintf(f, ' %.17g', x(:));
  fprintf(f, '\n');
end
put(f, 'size_B', size(B));
put(f, 'sum_A_1', sum(A, 1));
put(f, 'sum_A_2', sum(A, 2));
put(f, 'sum_B_3', sum(B, 3));
put(f, 'find_A_gt_2', find(A > 2));
put(f, 'find_v_gt_3', find(v > 3));
put(f, 'A_pow_2', A .^ 2);
put(f, 'A_rdiv_B1', A ./ B(:, :, 1));
put(f, 'A_times_3', A .* 3);
put(f, 'A_minus_B1', A - B(:, :, 1));
put(f, 'abs_negA', abs(-A));
put(f, 'sqrt_A', sqrt(A));
put(f, 'ceil_A4', ceil(A / 4));
put(f, 'floor_A4', floor(A / 4));
put(f, 'diff_v', diff(v));
put(f, 'diff_M', diff(M));
[m, i] = min(A, [], 2); put(f, 'min_A_2', m); put(f, 'min_A_2_idx', i);
[m, i] = max(M, [], 1); put(f, 'max_M_1', m); put(f, 'max_M_1_idx', i);
put(f, 'max_B_3', max(B, [], 3));
put(f, 'min_v', min(v));
put(f, 'mean_B_3', mean(B, 3));
put(f, 'mean_A_2', mean(A, 2));
put(f, 'mean_M', mean(M));
put(f, 'median_M', median(M));
put(f, 'median_v', median(v));
put(f, 'reshape_A_3_2', reshape(A, 3, 2));
put(f, 'transpose_A', A');
put(f, 'B_idx_2_13', B(:, 2, [1 3]));
put(f, 'A_idx_lin', A([2 5 6]));
put(f, 'v_idx_col', v([1; 3]));
put(f, 'ones_2_3', ones(2, 3));
put(f, 'zeros_3', zeros(3));
put(f, 'eps', eps);
put(f, 'norm_K', norm(K));
put(f, 'norm_v', norm(v));
put(f, 'pinv_K', pinv(K, 0.01 * norm(K)));
put(f, 'pinv_R', pinv(R, 0.01 * norm(R)));
put(f, 'pinv_A', pinv(A));
put(f, 'inv_P', inv(P));
put(f, 'interp1', interp1([1 2 4 8], [10 20 15 0], [0 1 1.5 3 8 9], 'linear', NaN));
put(f, 'interp1_col', interp1([1; 2; 4], [3; 5; 1], [1.25; 4; 4.5], 'linear', NaN));
fclose(f);
