% Reference values of the standard curve with a break, computed independently in GNU Octave: every break
% candidate's line (polyfit) and quartic correction (least squares by backslash), the best break, and the
% curve at the queries. Run by hand from this folder:  octave --no-gui make_stdcurve_reference.m
X = [1 2 3 4 5 6 7 8 9 10]';
Y = 40 - 3.2 * X - 0.4 * max(X - 6, 0) .^ 2 + 0.05 * sin(3 * X);
S = [0.1 0.2 0.1 0.3 0.2 0.2 0.1 0.4 0.2 0.1]';
Tol = 2; n = numel(X);
[~, order] = sort(Y, 'descend'); Ys = Y(order); Xs = X(order); Ss = S(order);
err = inf(n, 1); lines = zeros(n, 2); quart = zeros(n, 4); sing = false(n, 1);
for f = 1:n-1
  p = polyfit(Xs(1:f+1), Ys(1:f+1), 1); b = p(1); a = p(2); lines(f+1, :) = [a b];
  xf = Xs(f+1); xx = Xs(f+1:n); res = Ys(f+1:n) - (a + b * xx);
  A = [(xx - xf) .^ 2, xx .^ 4 - 4 * xf ^ 3 * xx + 3 * xf ^ 4];
  G = A' * A;
  if G(1, 1) == 0 || det(G) == 0, sing(f+1) = true; err(f+1) = 1e10; continue; end
  UR = G \ (A' * res); U = UR(1); R = UR(2);
  P1 = b - 2 * U * xf - 4 * R * xf ^ 3; P0 = a + b * xf - P1 * xf - U * xf ^ 2 - R * xf ^ 4;
  quart(f+1, :) = [P0 P1 U R];
  q = @(x) P0 + P1 * x + U * x .^ 2 + R * x .^ 4;
  err(f+1) = sum((Ys(1:f+1) - (a + b * Xs(1:f+1))) .^ 2) + sum((Ys(f+2:n) - q(Xs(f+2:n))) .^ 2);
end
last = n - 1; if n > 3 && Xs(n-1) > Xs(n), last = n - 3; end
best = 0; bestErr = 1e99;
for f = 1:last, if err(f+1) <= bestErr, bestErr = err(f+1); best = f; end, end
Sr = max(Ss, mean(Ss));
full = lines(n, :);
within = sum(abs(Ys - (full(1) + full(2) * Xs)) < Tol * abs(full(2)) * Sr);
Xq = [0.5 2.5 5.5 7.25 9.9 12]';
a = lines(best+1, 1); b = lines(best+1, 2);
if n <= 2 || within == n || best == n - 1 || sing(best+1)
  Yq = a + b * Xq; B = 99;
else
  B = Xs(best+1); c = quart(best+1, :);
  Yq = a + b * Xq; k = Xq > B; Yq(k) = c(1) + c(2) * Xq(k) + c(3) * Xq(k) .^ 2 + c(4) * Xq(k) .^ 4;
end
fid = fopen('stdcurve_reference.txt', 'w');
fprintf(fid, '# written by make_stdcurve_reference.m\n');
fprintf(fid, 'x:'); fprintf(fid, ' %.17g', X); fprintf(fid, '\n');
fprintf(fid, 'y:'); fprintf(fid, ' %.17g', Y); fprintf(fid, '\n');
fprintf(fid, 's:'); fprintf(fid, ' %.17g', S); fprintf(fid, '\n');
fprintf(fid, 'tol: %.17g\n', Tol);
fprintf(fid, 'xq:'); fprintf(fid, ' %.17g', Xq); fprintf(fid, '\n');
fprintf(fid, 'break: %.17g\n', B);
fprintf(fid, 'tolerance rel=1e-8 abs=1e-8\n');
fprintf(fid, 'yq:'); fprintf(fid, ' %.17g', Yq); fprintf(fid, '\n');
fprintf(fid, 'y_sorted:'); fprintf(fid, ' %.17g', Ys); fprintf(fid, '\n');
fprintf(fid, 'x_sorted:'); fprintf(fid, ' %.17g', Xs); fprintf(fid, '\n');
fprintf(fid, 's_raised:'); fprintf(fid, ' %.17g', Sr); fprintf(fid, '\n');
fclose(fid);
