% Reference values of the run time's matrix products and powers (the connectivity test of the Tm recombination:
% the sum of an adjacency matrix's powers) and of sprintf's %s over character matrices, written by GNU Octave (run
% by hand from this folder:  octave --no-gui --quiet make_mx_melt_builtins.m  and commit mx_melt_builtins.txt).
% Texts are written as their character codes. The inputs are built the same way by MxBuiltinsTest.cpp.
1;
function put(f, name, x)
  x = double(x);
  d = size(x);
  fprintf(f, '%s %d', name, numel(d));
  fprintf(f, ' %d', d);
  fprintf(f, ' %.17g', x(:));
  fprintf(f, '\n');
end
f = fopen('mx_melt_builtins.txt', 'w');
S = [1 0.8 0.5 0.2; 0.8 1 0.9 0.1; 0.5 0.9 1 0.3; 0.2 0.1 0.3 1];
A = double(S > 0.7) - eye(4);
P = zeros(4);
for p = 1:4
  P = P + A ^ p;
end
put(f, 'adjacency', A);
put(f, 'power_sum', P);
L = S > 0.7;
put(f, 'logical_cube', L ^ 3);
put(f, 'power_zero', A ^ 0);
B = [2 1 0; 1 3 1; 0 1 4];
put(f, 'power_negative', B ^ -2);
put(f, 'power_seven', B ^ 7);
put(f, 'product_empty', zeros(2, 0) * zeros(0, 3));
put(f, 'product_row_column', [1 2 3] * [4; 5; 6]);
put(f, 'product_column_row', [1; 2] * [3 4 5]);
put(f, 'product_scalar', 2.5 * B);
names = ['Std1 '; 'Std22'];
put(f, 'sprintf_matrix', sprintf('%s', names));
put(f, 'sprintf_row', sprintf('[%s]', names(1, :)));
t = sprintf('Error 6022 in Scanning: Problem grouping internal standard(s) [%s', names(1, :));
t = sprintf('%s, %s', t, names(2, :));
t = sprintf('%s].', t);
put(f, 'sprintf_6022', t);
long = sprintf('%s, %s', repmat('x', 1, 600), 'y');
put(f, 'sprintf_long', long);
put(f, 'sprintf_width', sprintf('<%8s|%-6s>', 'ab', 'cd'));
fclose(f);
