% Reference calls, scores, changes and features of the amplification curve detector, computed independently
% in GNU Octave (packages: splines, for csaps; the smoothing spline with p = s/(1-s) is csaps with 1 - s).
% Run by hand from this folder:  octave --no-gui make_curvespotter_reference.m
1;
pkg load splines
function s = S(y, sm)
  N = numel(y); s = csaps((0:N-1)', y(:), 1 - sm, (0:N-1)');
end
function [g, meanres, norm2] = D12(v)
  g = v(:); N = numel(g);
  for pass = 1:12
    p = g; g(2:N-1) = p(2:N-1) + (p(1:N-2) - 2 * p(2:N-1) + p(3:N)) / 8;
  end
  meanres = mean(abs(g - v(:))); norm2 = sqrt(sum((g - v(:)) .^ 2));
end
function out = R(v, smooth, noise)
  v = v(:); N = numel(v); out = v; sg = zeros(N, 1);
  for i = 2:N-1, sg(i) = sign(v(i+1) - 2 * v(i) + v(i-1)); end
  for i = 3:N-2   % 0-based 2 .. N-3
    if abs(sg(i-1) + sg(i) + sg(i+1)) == 1 && abs(v(i) - smooth(i)) > 4 * noise
      out(i) = median(v(i-2:i+2));
    end
  end
end
function [b, a] = linfit(x, y)   % slope, intercept
  x = x(:); y = y(:); n = numel(x); d = n * sum(x .^ 2) - sum(x) ^ 2;
  if d == 0, b = 0; else b = (n * sum(x .* y) - sum(x) * sum(y)) / d; end
  a = (sum(y) - b * sum(x)) / n;
end
function c = peakpos(v)
  v = v(:); N = numel(v); d = zeros(N, 1);   % d(i+1) holds d at 0-based i
  for i = 1:N-2, d(i+1) = v(i) - 2 * v(i+1) + v(i+2); end
  b = -1;
  for i = 5:N-3
    if d(i) > 0 && d(i+1) > 0 && d(i+2) > 0 && (b < 0 || d(i+1) > d(b+1)), b = i; end
  end
  if b < 0, c = 1; return; end
  dn = 0; if b + 2 <= N - 2 && d(b+3) >= 0, dn = d(b+2); end
  dp = 0; if b - 2 >= 7 && d(b-1) >= 0, dp = d(b); end
  c = b + (d(b+1) - dp) / ((d(b+1) - dp) - (dn - d(b+1)));
  if !(c >= b && c <= b + 1), c = b; end
end
function r = maxquad(x, y)
  A = [ones(numel(x), 1), x(:), x(:) .^ 2]; c = A \ y(:); r = max(max(abs(y(:) - A * c)), 0);
end
function sd = sdev(v), v = v(:); m = numel(v); sd = sqrt(max((sum(v .^ 2) - sum(v) ^ 2 / m) / (m - 1), 0)); end
function f = features(P)
  P = P(:); N = numel(P); x = (0:N-1)'; e = eps;
  f = zeros(9, 1);
  f(1) = mean(P(N-7:N-1)) - mean(P(2:8));
  [b, a] = linfit(x, P); f(2) = sdev(P - (a + b * x));
  m = min(P); rg = max(P) - m;
  if rg != 0
    z = e + (P - m) / (rg - 2 * e); odds = z ./ (1 - z);
    valid = odds > exp(-4) & odds < exp(4); lg = log(odds);
    if sum(valid) >= 7
      for i = 0:N-8
        idx = (i:i+7)'; idx = idx(valid(idx + 1));
        if numel(idx) >= 6, [bb, ~] = linfit(idx, lg(idx + 1)); f(3) = max(f(3), bb); end
      end
    end
  end
  best = 10 * max(P) + 1000 * e; st = 0; [bs, as] = linfit(x(1:9), P(1:9));
  for i = 0:N-9
    [bb, aa] = linfit(x(i+1:i+9), P(i+1:i+9));
    if abs(bb) < best, best = abs(bb); st = i; bs = bb; as = aa; end
  end
  res = P - (as + bs * x);
  f(4) = max(res(st+9:N)) / (sdev(res(st+1:st+9)) + 1000 * e);
  f(5) = sdev(P - S(P, 0.5));
  any = false; bestr = 0;
  for i = 3:N-5
    rise = P(i+4) - P(i-2);
    if rise > 0
      r = sum(abs(diff(P(i-2:i+4)))) / rise;
      if !any || r < bestr, bestr = r; end
      any = true;
    end
  end
  if any, f(6) = bestr; else f(6) = 100000 * max(P) + 100000; end
  f6 = -10; f7 = -100 * max(P); f8 = 17.66;
  for s = 4:N-5
    [sa, ca] = linfit(x(s-3:s+1), P(s-3:s+1)); [sb, cb] = linfit(x(s+1:s+5), P(s+1:s+5));
    f6 = max(f6, atan(sb - sa));
    jump = (sb * (s + 4) + cb) - (sa * (s + 4) + ca);
    j = (0:4)'; rr = [P(s+j+1) - (sb * (s + j) + cb); P(s-j+1) - (sa * (s - j) + ca)];
    sd = sdev(rr);
    if sd > 0
      zz = jump / sd;
      if zz > f7, f7 = zz; f8 = (s + 1) * zz; end
    end
  end
  f(7) = f6; f(8) = f7; f(9) = f8;
end
function [call, score, change, g] = detect(y, w, ic, F, T)
  lower = [-0.9088 0.002438 0 0.000164 2.0735e-07 1 0.0008367 0.04447 17.66];
  upper = [0.9945 0.3339 1.119 9.211 0.1719 25.09 0.3981 4.233 2115];
  logt = logical([0 0 0 1 1 0 0 1 0]);
  y = y(:); N = numel(y); decision = NaN;
  Sm = S(y, 0.7); noise = 2 * norm(y - Sm) / N; Y1 = R(y, Sm, noise);
  [G, ~, e1] = D12(Y1);
  xx = (5:N)'; [b, a] = linfit(xx, G(5:N));
  Y2 = Y1;
  if 16 * e1 / N > sqrt(sum((Y1(5:N) - (a + b * xx)) .^ 2)) / (N - 4), Y2 = Y1 - (a + b * (1:N)'); end
  [G2, m2] = D12(Y2);
  ratio = maxquad(xx, G2(5:N)) / m2;
  if m2 != 0 && ((ic && F * T(4) > ratio) || (!ic && ratio < T(5))), decision = -1; end
  change = 0;
  if max(G2) == min(G2)
    decision = -1;
  else
    c = peakpos(G2);
    if c > N - 5
      lo = G2(floor(c - 1 + 0.5) + 1); hi = G2(N); decision = 0;
    elseif c > 5
      rc = floor(c + 0.5); idx = (rc - 3:min(rc + 4, N - 1))' + 1;
      [lo, il] = min(G2(idx)); [hi, ih] = max(G2(idx));
      if ih < il, lo = hi; end
    else
      lo = G2(1); hi = lo;
    end
    v = (hi - lo) / m2; if v > 0, change = v; end
    if ic, lim = F * T(2); else lim = T(1); end
    if change > lim && isnan(decision), decision = 1; end
    if hi - lo < T(3), decision = -1; end
  end
  if !isnan(decision) && decision != -1
    steep = false;
    for i = 0:N-9, [bb, ~] = linfit((i:i+7)', G2(i+1:i+8)); steep = steep || bb > 0.02; end
    if !steep, decision = -1; end
  end
  if ic && decision == 0, decision = -1; end
  P0 = Y2; if max(P0) != min(P0), P0 = (P0 - min(P0)) / (max(P0) - min(P0)); end
  Sm2 = S(P0, 0.7); P = R(P0, Sm2, 2 * norm(P0 - Sm2) / N);
  f = features(P);
  g = min(max(f', lower), upper); g(logt) = log(g(logt) - lower(logt) + 1);
  score = min(max(sum(w(1:9) .* g) - w(10), -5), 5);
  if isnan(decision)
    if score > 1, call = 1; elseif score < -1, call = -1;
    elseif ic, call = -1; score = -5; else call = 0; end
  else
    call = decision; score = 5 * decision;
  end
end

N = 40; Sn = 6; x = (1:N)';
Y = zeros(N, Sn);
Y(:, 1) = 120 + 0.4 * x + 1800 ./ (1 + exp(-(x - 22) / 1.8)) + 2 * sin(2.3 * x);
Y(:, 2) = 200 + 0.1 * x + 3 * sin(1.7 * x) + 2 * cos(5.1 * x);
Y(:, 3) = 90 + 400 ./ (1 + exp(-(x - 30) / 2.5)) + 4 * sin(3.1 * x);
Y(:, 4) = 100 + 60 ./ (1 + exp(-(x - 26) / 2)) + 1.5 * sin(2.9 * x);
Y(:, 5) = 150 - 0.8 * x + 0.02 * x .^ 2 + 1.2 * sin(4.4 * x);
Y(:, 6) = 110 + 900 ./ (1 + exp(-(x - 18) / 1.5)) + 25 * (x == 9) + sin(2 * x);
ICF = [0 0 0 1 0 1; 1 1 1 0.5 1 0.8];
w = [2 1 1.5 0.5 -1 -0.2 1 0.5 0.001 0.8];
T = [25 50 0.1 32 8];
call = zeros(1, Sn); score = call; change = zeros(Sn, 1); tests = zeros(9, Sn);
for s = 1:Sn
  [call(s), score(s), change(s), tests(:, s)] = detect(Y(:, s), w, ICF(1, s), ICF(2, s), T);
end
fid = fopen('curvespotter_reference.txt', 'w');
fprintf(fid, '# written by make_curvespotter_reference.m\n');
fprintf(fid, 'fluor:'); fprintf(fid, ' %.17g', Y(:)); fprintf(fid, '\n');
fprintf(fid, 'icflag:'); fprintf(fid, ' %.17g', ICF(:)); fprintf(fid, '\n');
fprintf(fid, 'weights:'); fprintf(fid, ' %.17g', w); fprintf(fid, '\n');
fprintf(fid, 'call:'); fprintf(fid, ' %.17g', call); fprintf(fid, '\n');
fprintf(fid, 'tolerance rel=1e-6 abs=1e-6\n');
fprintf(fid, 'score:'); fprintf(fid, ' %.17g', score); fprintf(fid, '\n');
fprintf(fid, 'change:'); fprintf(fid, ' %.17g', change); fprintf(fid, '\n');
fprintf(fid, 'tests:'); fprintf(fid, ' %.17g', tests(:)); fprintf(fid, '\n');
fclose(fid);
