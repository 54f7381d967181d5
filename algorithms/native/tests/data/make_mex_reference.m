% Reference values of the pair scorer and the melt resampling, computed independently in GNU Octave
% (packages: splines, for csaps). Run by hand from this folder:  octave --no-gui make_mex_reference.m
% The smoothing spline with parameter p = s/(1-s) on the sum of squared residuals is csaps with 1 - s.
pkg load splines
fid = fopen('pairscorer_reference.txt', 'w');
fprintf(fid, '# written by make_mex_reference.m\n');
rows = 30; n = 5;
r = (1:rows)';
F = zeros(rows, n);
for i = 1:n
  F(:, i) = (1 + 0.3 * i) ./ (1 + exp(-(r - 12 - i) / (1 + 0.2 * i))) + 0.05 * sin(r * i) + 2 * i;
end
tset = 6:2:24; s = 3; f = 0.05; C = numel(tset);
D = zeros(n);
for i = 1:n
  for j = 1:n
    best = inf;
    for k = -s:s
      x = F(tset + k, i); y = F(tset, j);
      Dn = C * sum(x.^2) - sum(x)^2;
      if Dn == 0, a = 1; b = 0; else
        a = (C * sum(x .* y) - sum(x) * sum(y)) / Dn; b = (sum(y) * sum(x.^2) - sum(x) * sum(x .* y)) / Dn; end
      best = min(best, 128 * sqrt(sum((y - a * x - b).^2)) / C);
    end
    D(j, i) = best;
  end
end
D = max(D, D');
S = exp(-(f * D).^2);
fprintf(fid, 'fluors:'); fprintf(fid, ' %.17g', F(:)); fprintf(fid, '\n');
fprintf(fid, 'tset:'); fprintf(fid, ' %.17g', tset); fprintf(fid, '\n');
fprintf(fid, 'tolerance rel=1e-9 abs=1e-9\n');
fprintf(fid, 'dist:'); fprintf(fid, ' %.17g', D(:)); fprintf(fid, '\n');
fprintf(fid, 'score:'); fprintf(fid, ' %.17g', S(:)); fprintf(fid, '\n');
fclose(fid);

fid = fopen('cmeltregrid_reference.txt', 'w');
fprintf(fid, '# written by make_mex_reference.m\n');
x = (60:0.5:75)' + 0.1 * sin((1:31)');
c = 3;
Y = zeros(numel(x), c);
for i = 1:c
  Y(:, i) = 100 * i ./ (1 + exp((x - 66 - i) / 1.2)) + 3 * cos(7 * x * i) + 20;
end
grid = (61:0.25:74)';
fprintf(fid, 'temps:'); fprintf(fid, ' %.17g', x); fprintf(fid, '\n');
fprintf(fid, 'flors:'); fprintf(fid, ' %.17g', Y(:)); fprintf(fid, '\n');
fprintf(fid, 'grid:'); fprintf(fid, ' %.17g', grid); fprintf(fid, '\n');
fprintf(fid, 'tolerance rel=1e-7 abs=1e-7\n');
R = zeros(numel(grid), c);
for i = 1:c
  R(:, i) = csaps(x, Y(:, i), 1, grid);
end
fprintf(fid, 'resampled:'); fprintf(fid, ' %.17g', R(:)); fprintf(fid, '\n');
for s = [0 0.3 0.9]
  tag = sprintf('%d', round(10 * s));
  Sm = zeros(numel(grid), c); dF = Sm; noise = zeros(c, 1);
  for i = 1:c
    Sm(:, i) = csaps(x, Y(:, i), 1 - s, grid);
    G = numel(grid);
    dF(2:G-1, i) = (Sm(3:G, i) - Sm(1:G-2, i)) / (2 * 0.25);
    dF(1, i) = dF(2, i); dF(G, i) = dF(G - 1, i);
    z = (Y(:, i) - min(Y(:, i))) / (max(Y(:, i)) - min(Y(:, i)) + eps);
    noise(i) = sqrt(sum((csaps(x, z, 1 - s, x) - z).^2));
  end
  fprintf(fid, 'smooth_%s:', tag); fprintf(fid, ' %.17g', Sm(:)); fprintf(fid, '\n');
  fprintf(fid, 'df_%s:', tag); fprintf(fid, ' %.17g', dF(:)); fprintf(fid, '\n');
  fprintf(fid, 'noise_%s:', tag); fprintf(fid, ' %.17g', noise); fprintf(fid, '\n');
end
fclose(fid);
