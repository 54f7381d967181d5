% Transcriptions of the amplification and melt-curve detectors for GNU Octave, used by
% make_amp_detection_reference.m: each function follows the routine's steps in order with Octave's own polyfit,
% std, median, interp1, left division and csaps (package splines).
1;

function s = Change(F)
  M = numel(F); s = mean(F(M-7:M-1)) - mean(F(2:8));
end

function s = NonLinearity(F)
  F = F(:); C = (1:numel(F))'; p = polyfit(C, F, 1); s = std(F - polyval(p, C));
end

function s = Efficiency(F)
  F = F(:); M = numel(F); C = (1:M)'; s = 0;
  F = F - min(F);
  if max(F) == 0, return; end
  F = F / max(F) - 2 * eps + eps;
  L = log(F ./ (1 - F));
  keep = ~(abs(L) > 4);
  C = C(keep); L = real(L(keep));
  for i = 1:M-7
    w = C >= i & C <= i + 7;
    if sum(w) > 5
      p = polyfit(C(w), L(w), 1); s = max(s, p(1));
    end
  end
end

function s = BrantTest(F)
  F = F(:); M = numel(F); C = (1:M)'; flat = [Inf Inf]; region = [];
  for i = 1:M-9
    r = (i:i+8)'; p = polyfit(C(r), F(r), 1);
    if abs(p(1)) < abs(flat(1)), flat = p; region = r; end
  end
  noise = std(F(region) - polyval(flat, C(region))) + 1000 * eps;
  res = F - polyval(flat, C);
  s = max(res(region(end):M) / noise);
end

function s = Noise(F)
  F = F(:); C = (1:numel(F))';
  pp = csaps(C, F, 0.5, [], ones(size(C)));
  s = max(std(fnval(pp, C) - F), 1000 * eps);
end

function s = NoiseSignalRatio(F)
  s = Inf;
  for k = 4:numel(F)-4
    w = F(k-3:k+3); n = sum(abs(diff(w))); g = F(k+3) - F(k-3);
    if g > 0 && n / g < s, s = n / g; end
  end
end

function s = Inflection(F)
  F = F(:); M = numel(F); A = -Inf; Ch = -Inf; CPx = -Inf;
  for i = 5:M-4
    r1 = (i-4:i)'; r2 = (i:i+4)';
    p1 = polyfit(r1, F(r1), 1); p2 = polyfit(r2, F(r2), 1);
    t = atan(p2(1) - p1(1)); if t > A, A = t; end
    d = polyval(p2, i+4) - polyval(p1, i+4);
    n = std([polyval(p1, r1) - F(r1); polyval(p2, r2) - F(r2)]);
    if n > 0
      d = d / n;
      if d > Ch, Ch = d; CPx = i * Ch; end
    end
    s = [A Ch CPx];
  end
end

function v = smooth12(F)
  v = F; M = size(F, 1); R = 2:M-1;
  for k = 1:12
    v(R,:) = v(R,:) + 0.125 * (v(R-1,:) - 2 * v(R,:) + v(R+1,:));
  end
end

function Signal = DecreaseAll(F, Signal)
  [M, S] = size(F); Ai = inv([8 36; 36 204]);
  for j = find(~(Signal == -1))
    up = false;
    for k = 1:M-8
      v = F(k:k+7, j); b = Ai * [sum(v); sum((1:8)' .* v)];
      if b(2) > 0.01, up = true; break; end
    end
    if ~up, Signal(j) = -1; end
  end
end

function [Keep, Signal] = LinearSignal(F, Signal)
  [M, S] = size(F); Keep = F; s = smooth12(F);
  nm = norm(F - s) / M; x = (5:M)';
  for j = 1:S
    [p, St] = polyfit(x, s(5:M, j), 1);
    if St.normr / (M - 4) < 32 * nm
      Keep(:, j) = Keep(:, j) - polyval(p, (1:M)');
    end
  end
end

function Signal = SNCall(F, Signal)
  [M, S] = size(F); s = smooth12(F); nm = mean(abs(F - s)); x = (5:M)';
  for j = find(isnan(Signal) | Signal == 0)
    p = polyfit(x, s(5:M, j), 2); r = abs(s(5:M, j) - polyval(p, x));
    if max(r) / nm(j) < 8, Signal(j) = -1; end
  end
  d2 = s(3:M,:) - 2 * s(2:M-1,:) + s(1:M-2,:);
  for j = 1:S
    [mn, at] = min(d2(:, j)); mx = max(d2(:, j));
    if abs(mn) > 2 * mx && at < 7, Signal(j) = 0; end
  end
end

function [Score, Cp] = CPScore(Cycle, F, DeltaF)
  n = numel(F); F = F(:); D2F = zeros(n, 1);
  for k = 2:n-1, D2F(k) = F(k-1) - 2 * F(k) + F(k+1); end
  SD = zeros(n-1, 1);
  for k = 2:n-1, SD(k) = sign(D2F(k-1)) + sign(D2F(k)) + sign(D2F(k+1)); end
  NA = union(1:5, find(SD < 3)');
  D2F(NA) = 0;
  [mx, J] = max(D2F);
  R = (max(1, J-1):min(n, J+1))';
  y = diff(D2F(R)); x = R(1:end-1);
  if numel(x) >= 2
    p = polyfit(x, y, 1); z = -p(2) / p(1);
  else
    z = NaN;
  end
  if J - 1 < z && z < J + 1, J = z; end
  Cp = J; Score = 4 * (log10(max(0.01, (Cp / 15) * DeltaF)) - 0.5);
end

function [Signal, FC] = ObviousCall(F, Signal)
  [M, S] = size(F); s = smooth12(F); nm = mean(abs(F - s));
  FMax = zeros(1, S); FMin = zeros(1, S);
  for i = 1:S
    [~, D] = CPScore((1:M)', s(:, i), 1); Dr = round(D);
    if D >= M - 5
      Signal(i) = 0; FMin(i) = s(Dr, i); FMax(i) = s(M, i);
    elseif D > 5
      r = max(Dr-2, 1):min(Dr+5, M);
      [FMin(i), imin] = min(s(r, i)); [FMax(i), imax] = max(s(r, i));
      if imin > imax, FMin(i) = FMax(i); end
    end
  end
  FC = ((FMax - FMin) ./ nm)'; FC(FC <= 0) = 0;
  Signal(FC > 23) = 1;
  dF = (FMax - FMin)'; Signal(dF < 0.01) = -1;
end

function Signal = D2Call(F, Signal)
  [M, S] = size(F); x = (1:M)';
  for i = 1:S
    t = F(:, i) - polyval(polyfit(x, F(:, i), 2), x);
    t = (t - min(t)) / (max(t) - min(t));
    d2 = t(1:M-2) - 2 * t(2:M-1) + t(3:M);
    if max(abs(d2)) > 0.65, Signal(i) = -1; end
  end
end

function [F, Changed] = FilterOutliers(Cycle, F, SF, Noise)
  n = numel(F); Changed = 0; SD = zeros(n, 1);
  for k = 2:n-1, SD(k) = sign(F(k-1) - 2 * F(k) + F(k+1)); end
  SC = zeros(n, 1);
  for k = 3:n-2, SC(k) = SD(k-1) + SD(k) + SD(k+1); end
  Two = Cycle(abs(SC) == 1);
  T = F;
  if ~isempty(Two)
    res = abs(F - SF); out = Two(res(Two) > 4 * Noise);
    if ~isempty(out)
      Changed = 1;
      for o = out(:)', F(o) = median(T(o-2:o+2)); end
    end
  end
end

function E = early_table()
  E = load('amp_early_models.txt');
end

function [coef, Fits] = fit_models(S, Model)
  M = numel(S); C = (1:M)' / M; S = S(:);
  A = [M, sum(C), sum(S); sum(C), sum(C.^2), sum(C.*S); sum(S), sum(C.*S), sum(S.^2)];
  B = [ones(1, M); C'; S'];
  coef = A \ (B * Model);
  Fits = ones(M, 1) * coef(1,:) + C * coef(2,:) + S * coef(3,:);
end

function [Flag, Cout] = BoundaryCp(S)
  S = S(:); M = numel(S); Flag = 0; Cout = NaN;
  E = early_table(); xs = linspace(1, M, 45)';
  Model = interp1(xs, E, (1:M)', 'linear');
  Cp = [4 4 33 38];
  [coef, Fits] = fit_models(S, Model);
  for m = find(coef(3,:) > 0)
    W = zeros(M, 1); W(max(Cp(m)-7, 1):min(Cp(m)+9, M)) = 1;
    D = Model - Fits(:, m) * ones(1, size(Model, 2));
    nd = min(sum((W * ones(1, size(Model, 2))) .* D.^2)) / 128;
    if nd < 0.0009, Cout = Cp(m); Flag = 1; return; end
  end
  g = 0:0.01:1; v = g .* (1-g).^2 - g.^2 .* (1-g); [~, at] = max(v); X = g(at); y = X / (1 - X);
  Cp = [2 3 4 5 6 7 M-5 M-4 M-3 M-2];
  n = (1:M)'; Model = zeros(M, 10);
  for k = 1:10
    c = exp(-Cp(k)) * y / (1 - y); Model(:, k) = exp(n) * c ./ (1 + exp(n) * c);
  end
  for N = 15:2:M-15
    col = zeros(M, 1); col(N:M) = (0:M-N)' / (M - N);
    Model = [Model col]; Cp = [Cp N];
  end
  [coef, Fits] = fit_models(S, Model);
  for m = find(coef(3,:) > 0)
    W = zeros(M, 1); W(max(Cp(m)-3, 1):min(Cp(m)+5, M)) = 1;
    D = Model - Fits(:, m) * ones(1, size(Model, 2));
    nd = min(sum((W * ones(1, size(Model, 2))) .* D.^2)) / 128;
    if Cp(m) > M - 10 && nd < 0.00005, Cout = Cp(m); Flag = -1; return; end
    if Cp(m) < 10 && nd < 0.0001, Cout = Cp(m); Flag = 1; return; end
    if nd < 0.00003 && S(M) > S(1), Cout = Cp(m); Flag = -1; return; end
  end
end

function [V, dV] = dfdt(z0, a, x)
  M = numel(x); z = zeros(M, 1); zp = zeros(M, 1);
  z(1) = z0 + a * z0 * (1 - z0); zp(1) = 1 + a * (1 - 2 * z0);
  for n = 1:M-1
    z(n+1) = z(n) + a * z(n) * (1 - z(n)); zp(n+1) = (1 + a * (1 - 2 * z(n))) * zp(n);
  end
  x = x(:);
  V = sum((x - z).^2 .* x .* (1 - x)); dV = sum((x - z) .* x .* (1 - x) .* zp);
end

function [Fit, a, Cp, s] = SaturatingFit(u)
  u = u(:); M = numel(u); x = u - min(u);
  xj = x(1:M-1); xdf = x(2:M) - x(1:M-1);
  mask = xdf >= 0; xj = mask .* xj;
  [~, i] = max(xj); xj(i+1:M-1) = 0; xdf = mask .* xdf;
  S1 = sum(xj .* xdf); S2 = sum(xj.^2); S3 = sum(xj.^3); S4 = sum(xj.^4); T2 = sum(xj.^2 .* xdf);
  c0 = S1 * S3 - S2 * T2; c1 = T2 * S3 - S4 * S1;
  if c1 == 0, s = 1; else s = -c0 / c1; end
  a = T2 / (S3 - s * S4);
  cx = s * x; za = 1; zb = 0;
  for k = 1:40
    z0 = (za + zb) / 2; [~, dV] = dfdt(z0, a, cx);
    if dV >= 0, zb = z0; else za = z0; end
  end
  Fit = zeros(M, 1); z = z0;
  for n = 1:M, z = z + a * z * (1 - z); Fit(n) = z; end
  L = [0.1 0.25 0.5 0.9]; Cp = M * ones(1, 4);
  for v = 1:4
    k = find(Fit < L(v), 1, 'last'); if ~isempty(k), Cp(v) = k; end
  end
end

function [Fit, effic, Cp] = ProjectF(F)
  F = F(:); M = numel(F); dF = F(1) - min(F); F = F + 0.9 * dF; C = (1:M)';
  p = polyfit((1:10)', log(F(1:10)), 1); Correct = exp(polyval(p, C));
  if isreal(Correct), F = F - Correct; end
  p = polyfit((1:10)', F(1:10), 1); F = F - polyval(p, C);
  F = (F - min(F)) / (max(F) - min(F));
  [Fit, effic, Cp] = SaturatingFit(F);
end

function [Call, Score, Early, Err] = Detector2(F)
  [M, S] = size(F); Save = F; Keep = F; Err = ''; Call = zeros(1, S); Score = zeros(1, S); Early = zeros(1, S);
  s = smooth12(F); nm = median(abs(Save - s));
  T1 = zeros(1, S); T2 = zeros(1, S); x = (1:M)';
  for k = 1:S
    t = Keep(:, k) - polyval(polyfit(x, Keep(:, k), 2), x); t = (t - min(t)) / (max(t) - min(t));
    T1(k) = max(abs(t(1:M-2) - 2 * t(2:M-1) + t(3:M)));
    [fmax, jmax] = max(s(:, k)); [fmin, jmin] = min(s(:, k));
    if jmax > jmin, T2(k) = (fmax - fmin) / nm(k); else T2(k) = 0; end
  end
  Sig = NaN(1, S); Sig(T1 <= 0.1) = 1; Sig(T1 >= 0.75) = -1; Sig(T2 >= 280) = 1; Sig(T2 <= 19) = -1;
  for k = find(isnan(Sig))
    [cp, Err] = CPFinder2_text(x, Save(:, k));
    if ~isempty(cp) && cp <= 15, Sig(k) = -1; end
  end
  ob = find(~isnan(Sig)); nob = find(isnan(Sig));
  Call(ob) = Sig(ob); Score(ob) = 5 * Call(ob);
  if isempty(nob), return; end
  PU = [nob(T1(nob) < 0.24) nob(T2(nob) > 136)];
  NU = [nob(T2(nob) < 32) nob(T1(nob) > 0.4)];
  PNU = sort(setdiff(nob, union(PU, NU))); I = intersect(PU, NU);
  PU = setdiff(PU, I); NU = setdiff(NU, I); PNU = union(PNU, I);
  Call(PNU) = 0; Score(PNU) = 0;
  for k = PNU
    [~, e] = ProjectF(Keep(:, k));
    if e < 0.2, Call(k) = -1; Score(k) = -1; elseif e > 0.52, Call(k) = 1; Score(k) = 1; end
  end
  Call(PU) = 1; Score(PU) = 1; Call(NU) = -1; Score(NU) = -1;
  for k = NU
    p = polyfit(x, s(:, k), 1); r = abs(s(:, k) - polyval(p, x));
    if median(r) / nm(k) > 100, Call(k) = 0; end
  end
end

function [cp, Err] = CPFinder2_text(c, f)
  Err = '';
  cp = CPFinder2(c, f);
end

function [Call, Score, Early] = Detector(w, F)
  [M, S] = size(F); C = (1:M)'; Call = zeros(1, S); Score = zeros(1, S); Early = zeros(1, S); Sig = NaN(1, S);
  lb = [-0.9088 0.002438 0 0.000164 2.0735e-07 1 0.0008367 0.04447 17.66];
  ub = [0.9945 0.3339 1.119 9.211 0.1719 25.09 0.3981 4.233 2115];
  try
    for k = 1:S
      sm = csaps(C, F(:, k), 0.3, C); nmeas = 2 * norm(F(:, k) - sm) / M;
      [cl, ch] = FilterOutliers(C, F(:, k), sm, nmeas);
      if ch, F(:, k) = cl; end
    end
    Fixed = F;
    G = (F - min(F)) ./ (max(F) - min(F));
    Sig = DecreaseAll(G, Sig); [F, Sig] = LinearSignal(F, Sig); Sig = SNCall(F, Sig); Sig = ObviousCall(F, Sig);
    for k = 1:S
      sc = Fixed(:, k); sc = (sc - min(sc)) / (max(sc) - min(sc));
      [fl, cf] = BoundaryCp(sc);
      if fl == -1, Sig(k) = 1;
      elseif fl == 1 && nmeas < 0.005 && cf < 10, Sig(k) = 1;
      elseif fl == 1 && cf > 10, Sig(k) = 1; end
      Early(k) = 0; if cf < 5, Early(k) = 1; end
    end
    Sig = D2Call(F, Sig);
  catch
  end
  ob = find(~isnan(Sig)); Call(ob) = Sig(ob); Score(ob) = 5 * Call(ob);
  F = Fixed;
  if any(isnan(Sig))
    F = F - min(F); mx = max(F); mx(mx == 0) = 1; F = F ./ mx;
    for k = find(isnan(Sig))
      f = F(:, k); sm = csaps(C, f, 0.3, C); nmeas = 2 * norm(f - sm) / M;
      f = FilterOutliers(C, f, sm, nmeas);
      T = [Change(f) NonLinearity(f) Efficiency(f) BrantTest(f) Noise(f) NoiseSignalRatio(f) Inflection(f)];
      T = min(ub, max(lb, T));
      T([4 5 8]) = log(T([4 5 8]) - lb([4 5 8]) + 1);
      Score(k) = sum(w(1:9)(:)' .* T) - w(10);
    end
    Call(Score >= 1) = 1; Call(Score <= -1) = -1; Score = min(5, max(-5, Score));
  end
end

function [Flag, Dist, Score] = MeltCurveDetector(Real, Flors, CT, NT, WT)
  [M, K] = size(Flors); Flag = zeros(1, K);
  mn = min(Flors(:)) - sqrt(eps); if mn <= 0, Flors = Flors - 2 * mn; end
  Tau = (0:M-1)' / (M - 1); Tau2 = Tau.^2;
  W = ones(M, 1); W(1:10) = 0; W(M-10:M) = 0;
  Sc = (Flors - min(Flors)) ./ (max(Flors) - min(Flors));
  D = [ones(M, 1) Tau Tau2]; A = D' * D; x = A \ (D' * Sc);
  NQ = sqrt(sum((W .* (Sc - D * x)).^2));
  y = A(1:2, 1:2) \ (D(:, 1:2)' * log(Flors)); e = exp(D(:, 1:2) * y);
  lo = min(e) - sqrt(eps); hi = max(e) + sqrt(eps); e = (e - lo) ./ (hi - lo);
  NE = sqrt(sum((W .* (Sc - e)).^2)) / 2;
  NR = min(NQ, NE); Dist = 128 * NR / M; Score = exp(-(3.5 * Dist).^2);
  Flag(Score > WT) = 2; Flag(Score > NT) = 1;
  Flag(Flag == 2 & x(3,:) < -CT) = 1;
  J = Real - min(Real); J = J ./ max(J); xj = A \ (D' * J); J = J - D * xj;
  d2 = J(1:M-2,:) - 2 * J(2:M-1,:) + J(3:M,:);
  Flag((Flag == 0 | Flag == 2) & max(abs(d2)) > 1) = 1;
end
