% Reference values for the numerical routines' tests, made by GNU Octave as an independent implementation.
% Run once from any folder with:  octave --no-gui -q make_reference.m
% It rewrites the *.ref files beside this script; the tests only read those files (CI does not need Octave).
% Each file holds one named vector per line ("name v1 v2 ..."), matrices row by row as "name.0", "name.1", ...
1;

function put(f, name, v)
  fprintf(f, '%s', name);
  fprintf(f, ' %.17g', v(:)');
  fprintf(f, '\n');
end

function putm(f, name, m)
  for i = 1:rows(m)
    put(f, sprintf('%s.%d', name, i - 1), m(i, :));
  end
end

function f = openref(name)
  here = fileparts(mfilename('fullpath'));
  f = fopen(fullfile(here, name), 'w');
  fprintf(f, '# made by make_reference.m (GNU Octave %s)\n', version());
end

rand('seed', 20240311);
randn('seed', 20240311);

% ---- Matrices: inverse, products
f = openref('matrix.ref');
A = [4 -2 1 3 0.5; 2 7 -1 0 1; 1 0 5 -2 2; 3 1 -1 6 -3; 0.5 2 2 -1 8];
B = [1 2 3; -1 0.5 2; 4 -3 1; 0 1 -2; 2.5 1 0];
x = [1 -2 0.5 3 -1];
putm(f, 'A', A); putm(f, 'B', B); put(f, 'x', x);
putm(f, 'invA', inv(A));
putm(f, 'AB', A * B);
put(f, 'Ax', A * x');
H = hilb(6);
putm(f, 'H', H); putm(f, 'invH', inv(H));
fclose(f);
