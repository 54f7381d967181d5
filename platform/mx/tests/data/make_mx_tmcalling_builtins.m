% Reference values of the run time's elementary functions, left division and condition estimate, sets, pages and
% the residual norm of polynomial fits, written by GNU Octave (run by hand from this folder:
%   octave --no-gui --quiet make_mx_tmcalling_builtins.m
% and commit mx_tmcalling_builtins.txt). Each line: name, number of dimensions, the sizes, then the values in storage
% order. The inputs are built the same way by MxBuiltinsTest.cpp.
1;
function put(f, name, x)
  x = double(x);
  d = size(x);
  fprintf(f, '%s %d', name, numel(d));
  fprintf(f, ' %d', d);
  fprintf(f, ' %.17g', x(:));
  fprintf(f, '\n');
end
f = fopen('mx_tmcalling_builtins.txt', 'w');
x = [-3 -0.5 0 1e-8 0.7 2 25];
put(f, 'tanh', tanh(x));
put(f, 'exp', exp(x));
put(f, 'log', log([0 1e-300 0.5 1 2.5 1e10]));
A = [4 -2 1; 3 6 -4; 2 1 8];
b = [12; -25; 32];
put(f, 'mldivide', A \ b);
put(f, 'mldivide_2', A \ [b, 2 * b + 1]);
put(f, 'mldivide_ls', [1 1; 1 2; 1 3; 1 4] \ [6; 5; 7; 10]);
put(f, 'mldivide_scalar', 4 \ [2 6]);
put(f, 'rcond', rcond(A));
put(f, 'rcond_hilbert', rcond(hilb(6)));
put(f, 'rcond_singular', rcond([1 2; 2 4]));
put(f, 'rcond_empty', rcond([]));
put(f, 'union_rows', union([3 1 2 NaN], [2 5 NaN]));
put(f, 'union_mixed', union([3; 1], [2 5]));
put(f, 'union_scalar', union(5, [2 5]));
put(f, 'setdiff_row', setdiff([3 1 2 2 7], [2 5]));
put(f, 'setdiff_col', setdiff([3; 1; 2], [1 2 3 4]));
put(f, 'setdiff_nan', setdiff([1 NaN 3], 3));
[tf, loc] = ismember([1 2 3 2 NaN], [2 2 1]);
put(f, 'ismember_tf', tf); put(f, 'ismember_loc', loc);
[tf, loc] = ismember([4 1; 2 9], [9 4 4]);
put(f, 'ismember_M_tf', tf); put(f, 'ismember_M_loc', loc);
P = zeros(2, 3, 3);
P(:, :, 2) = [1 2 3; 4 5 6];
P(:, :, 4) = [7 8 9; 1 2 3];
put(f, 'pages', P);
put(f, 'page2', P(:, :, 2));
xs = [1 2 3 4 5 6];
ys = [1.1 1.9 3.2 3.9 5.3 5.8];
[p, S] = polyfit(xs, ys, 1);
put(f, 'polyfit1_p', p); put(f, 'polyfit1_normr', S.normr); put(f, 'polyfit1_df', S.df);
[p, S] = polyfit(xs', ys', 2);
put(f, 'polyfit2_p', p); put(f, 'polyfit2_normr', S.normr);
[p, S] = polyfit([1 2], [3 5], 1);
put(f, 'polyfit_exact_p', p); put(f, 'polyfit_exact_normr', S.normr);
fclose(f);
