% Reference minima for the quasi-Newton minimiser of the run time (fminOrvane), by GNU Octave's fminunc from the
% same starts, and Inf-norms of vectors and matrices holding NaN and infinities (run by hand from this folder: octave --no-gui --quiet make_mx_fminunc.m). One line per array:
% name, number of dimensions, sizes, values.
1;
function put(fid, name, A)
  d = size(A);
  fprintf(fid, '%s %d', name, numel(d)); fprintf(fid, ' %d', d); fprintf(fid, ' %.17g', A(:)); fprintf(fid, '\n');
end
rosen = @(x) 100 * (x(2) - x(1)^2)^2 + (1 - x(1))^2;
quad6 = @(z) sum(((z - (1:6)) .^ 2) .* (1:6));
bowl = @(x) (x(1) - 3)^2 + 10 * (x(2) + 1)^2 + (x(1) - 3) * (x(2) + 1) + 2;
opts = optimset('TolX', 1e-10, 'TolFun', 1e-12, 'MaxIter', 2000, 'MaxFunEvals', 20000);
fid = fopen('mx_fminunc.txt', 'w');
[x, f] = fminunc(rosen, [-1.2 1], opts); put(fid, 'fminunc_rosen', [x f]);
[x, f] = fminunc(quad6, zeros(1, 6), opts); put(fid, 'fminunc_quad6', [x f]);
[x, f] = fminunc(bowl, [0 0], opts); put(fid, 'fminunc_bowl', [x f]);
put(fid, 'norm_inf', [norm([1 NaN 3], Inf), norm([1 NaN; 2 3], Inf), norm([-4 2], Inf), norm([1 -Inf], Inf), ...
                     norm([1 2; -3 4], Inf), norm([], Inf)]);
fclose(fid);
