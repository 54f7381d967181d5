% Reference figures of the fit-points pipeline: twelve curves (eight standards of four ten-fold steps, four
% unknowns) through the horizontal noise band, the first-N-points lines, the crossing points at a fixed threshold
% and the automatic threshold's grid search ranked by the standard-curve fit error (cycle medians per
% concentration, straight line of cycle over log10 concentration, root of the squared residuals over the number
% of concentrations). Writes fitpoints_pipeline.txt beside this script.
1;

function [a, b, ok] = fitline(x, y)
  n = numel(x); sx = sum(x); sy = sum(y); sxx = sum(x .* x); sxy = sum(x .* y); syy = sum(y .* y);
  det = n * sxx - sx^2;
  ok = det != 0 && det * (n * syy - sy^2) > 0;
  a = 0; b = 0;
  if ok
    a = (sxx * sy - sxy * sx) / det;
    b = (n * sxy - sx * sy) / det;
  end
end

function kept = noiseband(y, band)
  start = 0;
  for i = numel(y):-1:1
    if y(i) >= band
      start = i;
    elseif start > 0
      break;
    end
  end
  if start == 0
    kept = [];
  else
    kept = start:numel(y);
  end
end

function [a, b, complete, count] = lines(x, Y, band, N)
  S = rows(Y); a = zeros(S, 1); b = zeros(S, 1); complete = false(S, 1); count = zeros(S, 1);
  for s = 1:S
    k = noiseband(Y(s, :), band);
    count(s) = numel(k);
    if numel(k) >= N
      idx = k(1:N);
      ly = Y(s, idx); ly(ly <= 0) = -30; ly(ly > 0) = log10(Y(s, idx)(Y(s, idx) > 0));
      [aa, bb, ok] = fitline(x(idx), ly);
      if ok && bb > 0
        a(s) = aa; b(s) = bb; complete(s) = true;
      end
    end
  end
end

function cp = crossing(a, b, complete, t)
  lt = max(-30, log10(t));
  cp = zeros(size(a));
  cp(complete) = (lt - a(complete)) ./ b(complete);
end

function [err, valid] = fiterror(cp, complete, isstd, conc)
  err = 0; valid = false;
  idx = find(isstd);
  if any(!complete(idx)) || any(conc(idx) <= 0) || numel(idx) < 3 || any(cp(idx) <= 0)
    return;
  end
  l = log10(conc(idx)); c = cp(idx);
  u = unique(l);
  m = zeros(size(u));
  for i = 1:numel(u)
    m(i) = median(c(l == u(i)));
  end
  p = polyfit(u, m, 1);
  r = polyval(p, u) - m;
  err = sqrt(sum(r .^ 2)) / numel(u);
  valid = true;
end

function [T, w, ok, best] = prim(steps, lo, hi, a, b, complete, isstd, conc)
  lo = max(lo, 1e-7); w = (hi - lo) / steps; ok = false; T = lo; best = 1.7e308;
  if lo >= hi
    return;
  end
  valid = false;
  for k = 0:steps
    if k == steps
      t = hi;
    else
      t = lo + k * w;
    end
    [e, valid] = fiterror(crossing(a, b, complete, t), complete, isstd, conc);
    if valid && e < best
      best = e; T = t;
    end
  end
  ok = valid && best < 1.7e308;
end

x = 1:40;
S = 12;
conc = [1e5 1e5 1e4 1e4 1e3 1e3 1e2 1e2 0 0 0 0]';
isstd = conc > 0;
c0 = [15.1 15.4 18.6 18.3 21.9 22.2 25.3 25.8 17.0 20.5 27.5 33.0];
Y = zeros(S, 40);
for s = 1:S
  Y(s, :) = 0.02 * sin(1.7 * x + s) + 8 ./ (1 + exp(-(x - c0(s)) / 1.6));
end
band = 0.25; N = 4; T0 = 0.8; last = 40;
[a, b, complete, count] = lines(x, Y, band, N);
cp = crossing(a, b, complete, T0);

% automatic threshold
post = [];
for s = 1:S
  k = noiseband(Y(s, :), band);
  post = [post Y(s, k)];
end
L = -1.7e308; U = 3 * max(post);
for s = find(isstd)'
  L = max(L, 10^(a(s) + b(s))); U = min(U, 10^(a(s) + b(s) * last));
end
[T1, w, ok1] = prim(10, L, U, a, b, complete, isstd, conc);
[T2, w2, ok2, best] = prim(100, max(T1 - w, L), min(T1 + w, U), a, b, complete, isstd, conc);
cpAuto = crossing(a, b, complete, T2);

f = fopen(fullfile(fileparts(mfilename('fullpath')), 'fitpoints_pipeline.txt'), 'w');
fprintf(f, 'band %.17g\nN %d\nthreshold %.17g\nlast %d\n', band, N, T0, last);
fprintf(f, 'conc'); fprintf(f, ' %.17g', conc); fprintf(f, '\n');
for s = 1:S
  fprintf(f, 'y'); fprintf(f, ' %.17g', Y(s, :)); fprintf(f, '\n');
end
fprintf(f, 'count'); fprintf(f, ' %d', count); fprintf(f, '\n');
fprintf(f, 'intercept'); fprintf(f, ' %.17g', a); fprintf(f, '\n');
fprintf(f, 'slope'); fprintf(f, ' %.17g', b); fprintf(f, '\n');
fprintf(f, 'cp'); fprintf(f, ' %.17g', cp); fprintf(f, '\n');
fprintf(f, 'lower %.17g\nupper %.17g\ncoarse %.17g\nwidth %.17g\n', L, U, T1, w);
fprintf(f, 'auto %.17g\nfiterror %.17g\n', T2, best);
fprintf(f, 'cpauto'); fprintf(f, ' %.17g', cpAuto); fprintf(f, '\n');
fclose(f);
