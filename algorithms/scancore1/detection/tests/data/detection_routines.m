% Transcriptions of the crossing-point routines for GNU Octave, used by make_detection_reference.m. Each function
% follows the routine's steps in order; the published Savitzky-Golay design and filter are written out here (the
% signal package is not needed), and the spline fit calls Octave's own fminsearch.
1;

function [B, G] = sg_design(k, f)
  t = (-(f-1)/2:(f-1)/2)';
  X = t .^ (0:k);
  G = X * inv(X' * X);
  B = G * X';
end

function y = sg_filt(x, k, f)
  B = sg_design(k, f); h = (f-1)/2; n = numel(x); x = x(:); y = zeros(n, 1);
  for i = 1:h, y(i) = B(i,:) * x(1:f); end
  for i = h+1:n-h, y(i) = B(h+1,:) * x(i-h:i+h); end
  for i = n-h+1:n, y(i) = B(i-(n-f),:) * x(n-f+1:n); end
end

% ---- filters of the spline method
function out = resample_lin(data, n)
  m = numel(data); data = data(:);
  delta = (m - 1) / (n - 1);
  out = zeros(n, 1);
  for k = 0:n-1
    if k == n-1, xi = m; else xi = 1 + k * delta; end
    idx = min(max(floor(xi), 1), m - 1);
    s = xi - idx;
    out(k+1) = s * (data(idx+1) - data(idx)) + data(idx);
  end
end

function e = ExpandArray(data)
  m = numel(data); data = data(:);
  if m == 0 || bitand(m, m-1) == 0, e = data; return; end
  e = resample_lin(data, 2^nextpow2(m));
end

function c = ContractArray(data, n)
  c = resample_lin(data, n);
end

function c = dct_fft(y)
  n = numel(y); y = y(:);
  v = [y(1:2:n-1); y(n:-2:2)];
  V = fft(v);
  c = zeros(n, 1);
  c(1) = real(V(1)) / sqrt(n);
  k = (1:n-1)';
  c(2:n) = 2 * real(exp(-1i * pi * k / (2*n)) .* V(2:n)) / sqrt(2*n);
end

function y = idct_fft(c)
  n = numel(c); c = c(:);
  k = (1:n-1)';
  W = [c(1) * sqrt(n); c(2:n) * sqrt(2*n) .* exp(1i * pi * k / (2*n))];
  v = real(ifft(W));
  y = zeros(n, 1);
  y(1:2:n-1) = v(1:n/2);
  y(n:-2:2) = v(n/2+1:n);
end

function s = FourierSmoothingThreshhold(data, th)
  y = ExpandArray(data); c = dct_fft(y);
  tol = th * sqrt(sum(c(2:end) .^ 2));
  c(abs(c) < tol) = 0;
  s = ContractArray(idct_fft(c), numel(data));
end

function s = FourierSmoothingNodes(data, nodes)
  y = ExpandArray(data); c = dct_fft(y);
  c(nodes+1:end) = 0;
  s = ContractArray(idct_fft(c), numel(data));
end

function r = DiffusionFilter(data, iter, scale)
  r = data(:); m = numel(r);
  for pass = 1:iter
    t = r;
    r(2:m-1) = t(2:m-1) + scale * (t(1:m-2) - 2 * t(2:m-1) + t(3:m));
  end
end

function r = SampledSecondDerivative(v)
  v = v(:); n = numel(v); r = zeros(n, 1);
  r(2:n-1) = v(1:n-2) - 2 * v(2:n-1) + v(3:n);
  r(1) = r(2); r(n) = r(n-1);
end

% ---- the spline method
function v = blend(X, m1, b1, m2, b2, x1, x2)
  p0 = [-6 15 -10 0 0 1]; p1 = [-3 8 -6 0 1 0]; p3 = [6 -15 10 0 0 0]; p4 = [-3 7 -4 0 0 0];
  left = m1 * x1 + b1; right = m2 * x2 + b2; h = x2 - x1; t = (X - x1) / h;
  v = left * polyval(p0, t) + m1 * polyval(p1, t) * h + right * polyval(p3, t) + m2 * polyval(p4, t) * h;
end

function e = ErrorFunction(S, X, Y, W)
  if any(~isfinite(S)), e = Inf; return; end
  m1 = S(1); b1 = S(2); m2 = S(3); b2 = S(4); x1 = S(5); x2 = S(6);
  e = 0;
  for k = 1:numel(X)
    x = X(k);
    if x1 <= x && x <= x2
      a = blend(x, m1, b1, m2, b2, x1, x2);
    elseif x > x2
      a = m2 * x + b2;
    elseif x < x1
      a = m1 * x + b1;
    else
      a = 0;
    end
    e = e + abs(W(k) * (Y(k) - a));
  end
  if x2 < x1, e = e + abs(x2 - x1); end
  if x1 < X(1), e = e + abs(x1 - X(1)); end
  if x2 > X(end), e = e + abs(x2 - X(end)); end
end

function r = D2Max(S)
  p0ppp = [-360 360 -60]; p1ppp = [-180 192 -36]; p3ppp = [360 -360 60]; p4ppp = [-180 168 -24];
  left = S(1) * S(5) + S(2); right = S(3) * S(6) + S(4);
  c = left * p0ppp + S(1) * p1ppp + right * p3ppp + S(3) * p4ppp;
  rad = c(2)^2 - 4 * c(1) * c(3);
  if rad < 0, r = -Inf; return; end
  rad = sqrt(rad);
  if c(1) == 0
    t = -c(3) / c(2);
  else
    r1 = -(c(2) + rad) / (2 * c(1)); r2 = -(c(2) - rad) / (2 * c(1));
    if 2 * c(1) * r1 + c(2) < 0, t = r1; else t = r2; end
  end
  r = S(5) + t * (S(6) - S(5));
end

function cp = SplineCalc2(which, X, Y, special, newX1)
  X = X(:); Y = Y(:); M = numel(X);
  W = SampledSecondDerivative(FourierSmoothingThreshhold(Y, 0));
  W(1) = 0; W(M-1) = W(M-2) / 2; W(M) = 0; W = abs(W); W = W + mean(W) / 4;
  calc1 = numel(which) <= 5 && strncmp(which, 'Calc1', numel(which));
  calc2 = numel(which) <= 5 && strncmp(which, 'Calc2', numel(which));
  if calc2, special = 0; end
  if ~isempty(special) && special
    fa = FourierSmoothingNodes(Y, 7);
  else
    fa = DiffusionFilter(Y, 10, 0.125);
  end
  if calc1
    [~, pos] = max(SampledSecondDerivative(fa)); x1 = pos - 1;
  else
    x1 = newX1;
  end
  x2 = (x1 + X(M)) / 2;
  i = fix(0.75 * x1) + 1; j = fix(0.25 * (x2 + X(M))) + 1;
  if i == j, p1 = polyfit(X(1:i), fa(1:j), 1); else p1 = [0 0]; end
  p2 = polyfit(X(j:M), fa(j:M), 1);
  guess = [p1(1) p1(2) p2(1) p2(2) x1 x2];
  opts = optimset('MaxIter', 100, 'MaxFunEvals', 500, 'TolX', 1e-6, 'Display', 'off');
  s = fminsearch(@(S) ErrorFunction(S, X, Y, W), guess, opts);
  cp = D2Max(s);
end

% ---- the simplex minimiser carried beside the method (with the pass cap)
function [p, result, n] = Amoeba(p, y, tol, X, Y, W)
  result = 0; maxit = 1000 * numel(y); [mpts, ndim] = size(p); n = 0; passes = 0;
  psum = sum(p, 1);
  while true
    ilo = 1;
    if y(1) > y(3), ihi = 1; inhi = 2; else ihi = 2; inhi = 1; end
    for i = 1:mpts
      if y(i) < y(ilo), ilo = i; end
      if y(i) > y(ihi), inhi = ihi; ihi = i;
      elseif y(i) > y(inhi) && i ~= ihi, inhi = i; end
    end
    rtol = 2 * abs(y(ihi) - y(ilo)) / (abs(y(ihi)) + abs(y(ilo)));
    if rtol < tol
      t = y(1); y(1) = y(ilo); y(ilo) = t;
      t = p(1,:); p(1,:) = p(ilo,:); p(ilo,:) = t;
      result = 1; return;
    end
    if n >= maxit || passes >= maxit, return; end
    passes = passes + 1;
    [ytry, psum, p, y, n] = AmoTry(-1, p, psum, y, ndim, ihi, n, X, Y, W);
    if ytry <= y(ilo)
      [~, psum, p, y, n] = AmoTry(2, p, psum, y, ndim, ihi, n, X, Y, W);
    elseif ytry >= y(inhi)
      ysave = y(ihi);
      [ytry, psum, p, y, n] = AmoTry(0.5, p, psum, y, ndim, ihi, n, X, Y, W);
      if ytry >= ysave
        for i = 1:mpts
          if i ~= ilo
            for j = 1:ndim
              psum(j) = 0.5 * (p(i,j) + p(ilo,j)); p(i,j) = psum(j);
            end
            y(i) = ErrorFunction(psum, X, Y, W);
          end
        end
        n = n + ndim;
        psum = sum(p, 1);
      else
        n = n - ndim;
      end
    end
  end
end

function [e, psum, p, y, n] = AmoTry(fac, p, psum, y, ndim, ihi, n, X, Y, W)
  fac1 = (1 - fac) / ndim; fac2 = fac1 - fac;
  ptry = psum * fac1 - p(ihi,:) * fac2;
  e = ErrorFunction(ptry, X, Y, W); n = n + 1;
  if e < y(ihi)
    y(ihi) = e; psum = psum + ptry - p(ihi,:); p(ihi,:) = ptry;
  end
end

% ---- the finder's preparation
function [sY, sYp, sYpp] = PseudoSavitzkyGolay(X, Y, degree, frame)
  half = floor(frame / 2); M = numel(X); Y = Y(:);
  sY = sg_filt(Y, degree, frame);
  [~, G] = sg_design(degree, frame);
  sYp = zeros(1, M); sYpp = zeros(1, M);
  for i = half+1:M-half
    w = Y(i-half:i+half);
    sYp(i) = sum(G(:,2) .* w); sYpp(i) = 2 * sum(G(:,3) .* w);
  end
  sYp(1:half) = sYp(half+1); sYpp(1:half) = sYpp(half+1);
  sYp(M-half+1:M) = sYp(M-half); sYpp(M-half+1:M) = sYpp(M-half);
end

function r = SampledSNRatio(y)
  s = max(abs(y(1) - y(end)), 1000 * eps);
  r = sum(abs(diff(y))) / s;
  if isnan(r), r = Inf; end
end

function r = DiffusionFilter2(data, iter, scale)
  r = DiffusionFilter(data, iter, scale);
end

function [e, slope, icpt] = fit_error(x, y)
  n = numel(x); sx = sum(x); sy = sum(y); sxx = sum(x .* x); syy = sum(y .* y); sxy = sum(x .* y);
  d1 = n * sxx - sx * sx;
  if d1 == 0 || d1 * (n * syy - sy * sy) <= 0, e = Inf; return; end
  slope = (n * sxy - sx * sy) / d1; icpt = (sy - slope * sx) / n;
  e = sum((y - (slope * x + icpt)) .^ 2);
end

function [Fx, Fraw, Fy, F1y, F2y, BGStart, BGStop, AllSD] = Cache_Prepare(Cycle, Fluor)
  [M, S] = size(Fluor); Fx = Cycle; Fraw = Fluor; BGLine = zeros(S, 2); Err = zeros(S, 1);
  Fy = zeros(M, S); F1y = Fy; F2y = Fy;
  for i = 1:S
    Fraw(:,i) = Fraw(:,i) - mean(Fraw(2:6,i));
    Fy(:,i) = PseudoSavitzkyGolay(Fx(:,i), Fraw(:,i), 2, 9);
  end
  BGStart = zeros(1, S); BGStop = zeros(1, S);
  for i = 1:S
    x = Fx(:,i); y = Fy(:,i); f2 = F2y(:,i);
    [~, d1, d2] = PseudoSavitzkyGolay(Fx(:,i), Fy(:,i), 2, 9); f2 = d2(:);
    N = 1; initial = true;
    for j = 2:M
      if initial
        if f2(N) <= f2(j), N = j; else initial = false; end
      elseif f2(N) < f2(j)
        N = j;
      end
    end
    B = max(3, N - 6); BGStart(i) = 3; BGStop(i) = max(B, 7); N = B - 1; lo = 3; hi = BGStop(i);
    r = lo:min(M, lo + N - 1);
    eStart = fit_error(x(r), y(r)) / N;
    lohi = hi; loe = Inf;
    while true
      r = lo:min(M, lo + N - 1); n = numel(r);
      sx = sum(x(r)); sy = sum(y(r)); sxx = sum(x(r) .* x(r)); syy = sum(y(r) .* y(r)); sxy = sum(x(r) .* y(r));
      pr = (n * sxy - sx * sy) / sqrt((n * sxx - sx^2) * (n * syy - sy^2) + 1000 * eps);
      rr = 1 - abs(pr);
      e = fit_error(x(r), y(r)) / N;
      if rr < loe && e < 10 * eStart, loe = rr; lohi = hi; end
      hi = hi + 1; N = N + 1;
      if hi > M, break; end
    end
    BGStop(i) = lohi;
    if lohi - lo + 1 < 6 && SampledSNRatio(Fraw(lo:lo+5, i)) < 1.25
      BGStop(i) = lo; BGLine(i,:) = [0 Fraw(1,i)]; Err(i) = 0; continue;
    end
    lo = lohi; j = min(M, lo + 8); f = SampledSNRatio(Fraw(lo:j, i));
    while f > 1.25 && j < M
      lo = lo + 1; j = j + 1; f = SampledSNRatio(Fraw(lo:j, i));
    end
    if lo ~= lohi, BGStop(i) = lo; end
    r = BGStart(i):BGStop(i);
    p = polyfit(x(r), y(r), 1); BGLine(i,:) = p;
    Err(i) = sqrt(sum((y(r) - polyval(p, x(r))) .^ 2) / numel(r));
  end
  fyRange = max(Fy(:)) - min(Fy(:));
  for i = 1:S
    if ~(Err(i) > 0), continue; end
    lo = floor(M / 10) + 1; hi = M - max(lo, 8) + 1; r = lo:hi; n = numel(r);
    x = Fx(r,i); y = Fy(r,i);
    sx = sum(x); sy = sum(y); sxx = sum(x .* x); syy = sum(y .* y); sxy = sum(x .* y);
    r2 = (n * sxy - sx * sy)^2 / ((n * sxx - sx^2) * (n * syy - sy^2));
    g = (max(y) - min(y)) / fyRange;
    if (r2 > 0.95 && g < 0.1) || r2 > 0.99
      BGStop(i) = max(BGStop(i), hi);
      rr = BGStart(i):BGStop(i);
      BGLine(i,:) = polyfit(Fx(rr,i), Fy(rr,i), 1);
    end
  end
  for i = 1:S
    base = BGLine(i,1) * Fx(:,i) + BGLine(i,2);
    Fraw(:,i) = Fraw(:,i) - base; Fy(:,i) = Fy(:,i) - base;
    [~, d1, d2] = PseudoSavitzkyGolay(Fx(:,i), Fy(:,i), 2, 9);
    F1y(:,i) = d1(:); F2y(:,i) = d2(:);
  end
  px = []; py = [];
  for i = 1:S
    r = BGStart(i):BGStop(i); px = [px; Fx(r,i)]; py = [py; Fraw(r,i)];
  end
  e = fit_error(px, py);
  if isinf(e), AllSD = Inf; else AllSD = sqrt(e / numel(px)); end
end

% ---- saturation estimate
function [dS, dE, energy] = dydt(scale, eff, energy, F)
  [M, S] = size(F); ms = M * S;
  dS = zeros(1, S); de = 0;
  for j = 1:S
    f = F(:,j); z = f(1:M-1) .* (1 - scale(j) * f(1:M-1));
    FF = f(2:M) - f(1:M-1) - eff * z; Fs = eff * f(1:M-1) .^ 2;
    dS(j) = -sum(FF .* Fs); de = de + sum(FF .* z); energy = energy + sum(FF .^ 2);
  end
  dS = dS / ms; dE = de / ms; energy = energy / ms;
end

function [sat, sn] = ScaleSample(F)
  [M, S] = size(F);
  F = F - min(F, [], 1);
  mf = max(F(:)); if mf == 0, mf = 1000 * eps; end
  F = F / mf;
  sn = zeros(1, S);
  for j = 1:S, sn(j) = SampledSNRatio(F(M-9:M, j)); end
  cm = max(F, [], 1);
  if all(cm == 0), ms = (1 / (1000 * eps)) * ones(1, S); else ms = 1 ./ cm; end
  scale = ones(1, S); energy = 0; old = Inf; iter = 0; eff = 0.6;
  while true
    [dS, dE, energy] = dydt(scale, eff, energy, F);
    scale = scale + 0.002 * dS; eff = max(eff + 0.002 * dE, 0.6); scale = min(max(scale, 0), ms);
    if abs(old - energy) / 0.002 < 0.001 || iter > 20000, break; end
    iter = iter + 1; old = energy;
  end
  sat = zeros(1, S);
  for j = 1:S
    z = cm(j) * scale(j); k = M;
    while z < 0.35
      k = k + 1; z = z + 0.35 * z * (1 - z);
      if k > 100, break; end
    end
    if k == M, sat(j) = -Inf; else sat(j) = k; end
  end
end

% ---- curve checks
function [t, index] = TrimInitialGarbage(d)
  index = 6; M = numel(d);
  if index < M - 1 && d(index) < d(index+1)
    while index < M - 1 && d(index) <= d(index+1) && sign(d(index)) == sign(d(index+1)), index = index + 1; end
  else
    while index < M - 1 && d(index) >= d(index+1) && sign(d(index)) == sign(d(index+1)), index = index + 1; end
  end
  t = d(index:end);
end

function [FMin, FMax, F1Max, F2Min, F2Max] = CalculateMinMax(Fy, F1y, F2y)
  [~, FMin] = min(Fy); [~, FMax] = max(Fy);
  [t, I] = TrimInitialGarbage(F1y); [~, k] = max(t); F1Max = k + I - 1;
  [t, I] = TrimInitialGarbage(F2y); [~, k] = max(t); F2Max = k + I - 1; [~, k] = min(t); F2Min = k + I - 1;
  M = numel(Fy);
  if F2Min < F2Max
    j = F2Max; f = F2y(j);
    while j < M - 5
      j = j + 1;
      if j == M - 5, [~, k] = min(F2y(F2Max:M)); F2Min = F2Max - 1 + k; break; end
      if f <= F2y(j), break; end
      f = F2y(j);
    end
  end
end

function [result, status, cp] = FitF2Pulse(Fx, F2y, F2Max)
  result = 0; status = 5; cp = 0; M = numel(Fx);
  iMin = max(1, min(F2Max - 3, M - 5));
  x = Fx(iMin+1:iMin+5); y = F2y(iMin+1:iMin+5);
  if F2y(iMin) >= F2y(F2Max) || F2y(F2Max) <= F2y(iMin+5), return; end
  p = polyfit(x(:), y(:), 2);
  if p(1) == 0, return; end
  cp = -p(2) / (2 * p(1));
  if p(1) >= 0 || cp < Fx(1), return; end
  if cp > Fx(M - 4), cp = Fx(M - 4); status = 1; else status = 6; end
  result = 1;
end

function status = CheckSignificance(Fx, Fraw, Fy, F1y, F2y, BGStart, BGStop, AllSD)
  if max(F1y) < 0, status = 2; return; end
  [~, FMax] = CalculateMinMax(Fy, F1y, F2y);
  if BGStop - BGStart + 1 > 1, p = polyfit(Fx(BGStart:BGStop), Fraw(BGStart:BGStop), 1); else p = [0 0]; end
  M = numel(Fx); x = FMax;
  if x < 4
    while x < M - 1 && Fy(x) > Fy(x+1), x = x + 1; end
    [~, k] = max(Fy(x:M)); x = x - 1 + k;
  end
  if Fy(x) > polyval(p, Fx(x)) + 4 * AllSD, status = 5; else status = 2; end
  q = polyfit(Fx, Fraw, 1); pred = polyval(q, Fx);
  f = max(abs(Fraw - pred)) / max(abs(pred(end)), 1000 * eps);
  if f < 0.06, status = 2; end
end

function CP = CheckAgainstMaximum(Cycle, Fluor, CP)
  [M, S] = size(Fluor);
  for i = 1:S
    [~, cmax] = max(Fluor(:,i));
    if CP(i) > cmax
      sm = DiffusionFilter2(Fluor(:,i), 10, 0.125);
      d2 = sm(1:M-2) - 2 * sm(2:M-1) + sm(3:M);
      [~, g] = max(d2(1:cmax));
      if g > 2 && g + 2 < M
        q = polyfit((0:5)', sm(g-2:g+3), 4);
        CP(i) = -6 * q(2) / (24 * q(1)) + g - 2;
      end
    end
  end
end

% A curve whose smoothed departure from its straight line spans at most five times its reading noise (from the
% median second difference) shows no reaction; readings without measurable noise are not judged.
function r = RiseWithinNoise(Fx, Fraw)
  r = false; M = numel(Fx);
  if M < 11 || any(~isfinite(Fx)) || any(~isfinite(Fraw)), return; end
  noise = median(abs(diff(Fraw(:), 2))) / (0.6744897501960817 * sqrt(6));
  if ~(noise > 0), return; end
  p = polyfit(Fx(:), Fraw(:), 1);
  sm = sg_filt(Fraw(:) - polyval(p, Fx(:)), 2, 9);
  r = max(sm) - min(sm) <= 5 * noise;
end

% ---- the finder (data valid)
function r = rising_at_end(Fy, F1y, F2y)
  M = numel(Fy);
  [~, FMax, F1Max, ~, F2Max] = CalculateMinMax(Fy, F1y, F2y);
  r = FMax == M && F1Max == F2Max && F1Max >= M - 4;
end

function CP = CPFinder2(Cycle, Fluor)
  [M, S] = size(Fluor);
  [Fx, Fraw, Fy, F1y, F2y] = Cache_Prepare(Cycle, Fluor);
  CP = ones(1, S); status = cell(1, S); status(:) = {5};
  sat = ScaleSample(Fluor);
  for i = 1:S
    if RiseWithinNoise(Fx(:,i), Fraw(:,i)), status{i} = 2; continue; end
    saturated = sat(i) < 0;
    if ~saturated
      if rising_at_end(Fy(:,i), F1y(:,i), F2y(:,i)), CP(i) = Fx(M - 4, 1); status{i} = 1; continue; end
      spl = SplineCalc2('Calc1', Fx(:,i), Fraw(:,i), 1, []);
      if abs(spl - sat(i)) > 40, status{i} = 2; CP(i) = spl; continue; end
    else
      spl = SplineCalc2('Calc1', Fx(:,i), Fraw(:,i), 0, []);
    end
    if rising_at_end(Fy(:,i), F1y(:,i), F2y(:,i)), CP(i) = Fx(M - 4, 1); status{i} = 1; continue; end
    [~, ~, ~, ~, F2Max] = CalculateMinMax(Fy(:,i), F1y(:,i), F2y(:,i));
    [res, st, CP(i)] = FitF2Pulse(Fx(:,i), F2y(:,i), F2Max); status{i} = st;
    if res == 0 || abs(spl - CP(i)) > 2
      f = SplineCalc2('Calc2', Fx(:,i), Fraw(:,i), [], CP(i) + 2);
      if abs(spl - CP(i)) > abs(f - CP(i)), spl = f; end
      if abs(spl - CP(i)) > 2
        if ~saturated, CP(i) = spl; end
        status{i} = [3 6];
      end
    end
  end
  CP(~isfinite(CP)) = 0;
  for i = 1:S
    if ~any(status{i} == 1) && ~any(status{i} == 6), CP(i) = 0; end
  end
  CP(CP > M) = M; CP(CP < 0) = 0;
  CP = CheckAgainstMaximum(Cycle, Fluor, CP);
end
