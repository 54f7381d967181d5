% Reference values of the standard curve (GNU Octave 7; run by hand from this folder:
% octave-cli make_stdcurve_reference.m). A transcription of the fit and its entry: the straight line, the Method 1
% window, a single concentration, the in-run shift, and the non-linear path through a transcription of the native
% curve (a line with a quartic correction beyond a break, evaluated at the queries), which sorts the standards'
% arrays and raises their spreads in place: the fit reads them back as the curve left them. Writes
% stdcurve_reference.txt: one line per array (name, number of dimensions, sizes, values in storage order).
1;

% The native curve: x and y are its own axes (StdCurve hands it log concentrations as y, median crossing points
% as x, their spreads as s and the tolerance 1). Returns the curve at the queries and the three standards' arrays
% as it leaves them (sorted by y, descending; spreads below their mean raised to it).
function [Yq, Y, X, S] = native_curve(Y, X, S, n, Tol, Xq)
  for pass = 1:n-1
    for i = 1:n-pass
      if Y(i) < Y(i+1)
        t = Y(i); Y(i) = Y(i+1); Y(i+1) = t;
        t = X(i); X(i) = X(i+1); X(i+1) = t;
        t = S(i); S(i) = S(i+1); S(i+1) = t;
      end
    end
  end
  A = zeros(n, 1); B = zeros(n, 1); Q = zeros(n, 4); E = zeros(n, 1); Sing = false(n, 1);
  for f = 2:n                       % break at the f-th standard (1-based): line through 1..f
    h = f; sx = 0; sy = 0; sxx = 0; sxy = 0;
    for i = 1:f
      sx = sx + X(i); sy = sy + Y(i); sxx = sxx + X(i) * X(i); sxy = sxy + X(i) * Y(i);
    end
    B(f) = (sxy - sx * sy / h) / (sxx - sx * sx / h);
    A(f) = (sy - B(f) * sx) / h;
    xf = X(f); s11 = 0; s12 = 0; s22 = 0; r1 = 0; r2 = 0;
    for i = f:n
      u = (X(i) - xf) * (X(i) - xf);
      v = X(i) * X(i) * X(i) * X(i) - 4 * xf * xf * xf * X(i) + 3 * xf * xf * xf * xf;
      r = Y(i) - (A(f) + B(f) * X(i));
      s11 = s11 + u * u; s12 = s12 + u * v; s22 = s22 + v * v; r1 = r1 + u * r; r2 = r2 + v * r;
    end
    d = s11 * s22 - s12 * s12;
    if s11 == 0 || d == 0
      Sing(f) = true; E(f) = 1e10;
    else
      U = (r1 * s22 - s12 * r2) / d; R = (s11 * r2 - s12 * r1) / d;
      P1 = B(f) - 2 * U * xf - 4 * R * xf * xf * xf;
      P0 = A(f) + B(f) * xf - P1 * xf - U * xf * xf - R * xf * xf * xf * xf;
      Q(f, :) = [P0 P1 U R];
      e = 0;
      for i = 1:f
        r = Y(i) - (A(f) + B(f) * X(i)); e = e + r * r;
      end
      for i = f+1:n
        x = X(i); r = Y(i) - (P0 + P1 * x + U * x * x + R * x * x * x * x); e = e + r * r;
      end
      E(f) = e;
    end
  end
  last = n; if n > 3 && X(n-1) > X(n), last = n - 2; end
  best = 0; bestE = 1e99;
  for f = 2:last
    if E(f) <= bestE, bestE = E(f); best = f; end
  end
  m = 0; for i = 1:n, m = m + S(i); end; m = m / n;
  for i = 1:n, if S(i) < m, S(i) = m; end, end
  within = 0;
  for i = 1:n
    if abs(Y(i) - (A(n) + B(n) * X(i))) < Tol * abs(B(n)) * S(i), within = within + 1; end
  end
  a = A(best); b = B(best); Brk = 99; c = [0 0 0 0];
  if ~(n <= 2 || within == n || best == n || Sing(best))
    Brk = X(best); c = Q(best, :);
  end
  Yq = zeros(size(Xq));
  for i = 1:numel(Xq)
    x = Xq(i);
    if x > Brk, Yq(i) = c(1) + c(2) * x + c(3) * x * x + c(4) * x * x * x * x; else Yq(i) = a + b * x; end
  end
end

function [LogConcOut, Efficiency, FitError, SampleFlag, LinkConc, Slope, YIntercept] = std_curve(CpStdIn, LogConcStdIn, CpOut, CpInRun, LogConcInRun, Method)
  LogConcOut = zeros(size(CpOut)); Efficiency = zeros(size(CpOut)); FitError = 0;
  LinkConc = 0; Slope = 0; YIntercept = 0;
  if Method == 1
    Keep = find(CpStdIn > min(CpOut) - 2 & CpStdIn < max(CpOut) + 2);
    CpStd = CpStdIn(Keep); LogConcStd = LogConcStdIn(Keep);
  else
    CpStd = CpStdIn; LogConcStd = LogConcStdIn;
  end
  CpStd = CpStd(:); LogConcStd = LogConcStd(:);
  if ~isempty(CpInRun) MedCpInRun = median(CpInRun); else MedCpInRun = []; end
  U = unique(LogConcStd); N = length(U);
  Med = zeros(N, 1); Dev = zeros(N, 1);
  for i = 1:N
    R = find(LogConcStd == U(i));
    Med(i) = median(CpStd(R)); Dev(i) = std(CpStd(R));
  end
  if min(LogConcStd) + 10^4 * 2^-52 > max(LogConcStd)
    LogConcOut = median(LogConcStd) * ones(size(CpOut));
  else
    P = polyfit(U, Med, 1);
    Res = abs(polyval(P, U) - Med);
    FitError = sqrt(sum(Res .* Res)) / N;
    P(P == 0) = 2^-52;
    Efficiency = 10 .^ (-1 ./ (P(1) * ones(size(CpOut))));
    Slope = P(1); YIntercept = P(2);
    P = [1, -P(2)] / P(1);
    LogConcOut = polyval(P, CpOut);
    if ~isempty(MedCpInRun)
      Calc = polyval(P, MedCpInRun);
    end
    NonLinearFlag = sum(Res > Dev);
    if N >= 4 && NonLinearFlag > 0 && Method < 2
      [LogConcOut, U, Med, Dev] = native_curve(U, Med, Dev, N, 1, CpOut(:));
      [L, sortNdx] = sort(LogConcOut); C = CpOut(sortNdx); C = C(:);
      if numel(L) >= 3
        M = (C(3:end) - C(1:end-2)) ./ (L(3:end) - L(1:end-2));
      else
        M = [];
      end
      tmpNdx = find(~isnan(M)); dM = diff(M(tmpNdx));
      ndx = find(dM < mean(dM) / length(M(tmpNdx)) & abs(dM) > 1e-05);
      if ~isempty(ndx) LinkConc = 10 ^ L(tmpNdx(ndx(end))); end
      [Eff, U, Med, Dev] = native_curve(U, Med, Dev, N, 1, Med);
      [~, i] = sort(Eff);
      Slope = (Med(i(end-1)) - Med(i(end))) / (Eff(i(end-1)) - Eff(i(end)));
      Efficiency = 10 .^ (-1 ./ Slope);
      Residue = Eff - U;
      FitError = sqrt(sum(Residue .* Residue)) / N;
      if ~isempty(MedCpInRun)
        Calc = native_curve(U, Med, Dev, N, 1, MedCpInRun);
      end
    end
    if ~isempty(MedCpInRun)
      LogConcOut = LogConcOut + mean(LogConcInRun - Calc);
    end
  end
  SampleFlag = zeros(1, numel(CpOut));
  SampleFlag(find(LogConcOut < min(LogConcStdIn))) = 1;
  SampleFlag(find(LogConcOut > max(LogConcStdIn))) = 1;
end

function put(f, name, a)
  fprintf(f, '%s %d', name, ndims(a)); fprintf(f, ' %d', size(a));
  fprintf(f, ' %.17g', a(:)); fprintf(f, '\n');
end

f = fopen('stdcurve_reference.txt', 'w');
fprintf(f, '# written by make_stdcurve_reference.m\n');
cases = {};
% A straight line through five concentrations in triplicate, samples inside and outside the range.
lc = kron(1:5, [1 1 1])';
cp = 36 - 3.32 * lc + [0.11 -0.07 0.02 -0.15 0.09 0.04 0.12 -0.02 -0.08 0.05 -0.11 0.03 0.07 -0.04 0.01]';
cases{end+1} = {'line', cp, lc, [33.1; 27.5; 22.4; 19.9; 17.3; 37.8], [], [], 2};
% Method 1: the standards more than 2 cycles away from the samples leave the fit, not the range.
cp2 = 35 - 3.4 * lc + 0.3 * (lc - 3) .^ 2 + [0.05 -0.02 0.01 -0.04 0.03 0.02 0.06 -0.01 -0.03 0.02 -0.05 0.01 0.03 -0.02 0.01]';
cases{end+1} = {'window', cp2, lc, [27.0; 25.5; 24.2; 23.9], [], [], 1};
% All standards at one concentration.
cases{end+1} = {'single', [24.1; 24.3; 23.9], [3; 3; 3], [20.5; 24.2; 30.1], [], [], 2};
% A calibrator of known concentration measured in the run shifts every result.
cases{end+1} = {'shift', cp, lc, [33.1; 27.5; 22.4; 19.9], [26.2 26.4 26.3], 2.85, 2};
% The non-linear path: six concentrations in triplicate bending away from the line at the low end, the samples
% across the whole range and one without a crossing point (Method 0).
lc6 = kron(1:6, [1 1 1])';
bend = 38 - 3.3 * lc6 + 0.8 * max(3 - lc6, 0) .^ 2 + repmat([0.04; -0.03; 0], 6, 1);
cases{end+1} = {'curved', bend, lc6, [(16:0.75:37)'; NaN], [], [], 0};
% Method 1 with the window still holding four concentrations and more.
cases{end+1} = {'curved_window', bend, lc6, [20.5; 24.1; 27.9; 31.2; 33.0], [], [], 1};
% An in-run calibrator on the non-linear path: its median goes through the curve as the standards left it.
cases{end+1} = {'curved_shift', bend, lc6, [18; 22.5; 27; 31.5], [25.9 26.3 26.0], 3.5, 0};
% Two samples: too few for the two-step slopes, so no link concentration.
cases{end+1} = {'curved_two', bend, lc6, [21.3; 30.4], [], [], 0};
% Bending at the high end, with uneven spreads (one concentration's replicates agree to the last digit).
lc7 = kron(0:6, [1 1])';
high = 37 - 3.4 * lc7 - 0.25 * max(lc7 - 3, 0) .^ 2 + [0.05; -0.05; 0.2; -0.2; 0; 0; 0.01; -0.01; 0.3; -0.3; 0.02; -0.02; 0.1; -0.1];
cases{end+1} = {'curved_high', high, lc7, [15.2; 17.8; 20.1; 23.6; 26.4; 29.9; 33.3; 36.0], [], [], 0};
% The lowest concentration crossing earlier than the next one: the curve leaves its last two breaks out.
drop = bend; drop(1:3) = drop(1:3) - 6.5;
cases{end+1} = {'curved_drop', drop, lc6, [19; 23; 27; 30.5; 33.5], [], [], 0};
% Slightly curved standards with wide replicates: the line misses one concentration by more than its spread,
% but every standard lies within the raised spreads of the native curve's own line, which then has no break.
wide = 36 - 3.3 * lc6 + 0.05 * (lc6 - 3.5) .^ 2 + repmat([0.4; -0.4; 0], 6, 1);
wide(7:9) = wide(7:9) - repmat([0.4; -0.4; 0], 1, 1) + [0.001; -0.001; 0];
cases{end+1} = {'near_line', wide, lc6, [17; 22; 26; 31], [], [], 0};
% Uneven spreads where the second call of the native curve, reading the spreads it raised in the first call,
% raises them once more and so finds every standard within them: its own line then has no break.
sp = [0.37; 0.30; 0.16; 0.60; 0.05; 0.19];
raised = 36 - 3.3 * lc6 + 0.0832 * (lc6 - 3.5) .^ 2 + kron(sp, [1; -1; 0]);
cases{end+1} = {'spread_raised', raised, lc6, [17.5; 21; 24.5; 28; 31.5], [], [], 0};
for k = 1:numel(cases)
  c = cases{k}; n = c{1};
  put(f, [n '_CpStdIn'], c{2}); put(f, [n '_LogConcStdIn'], c{3}); put(f, [n '_CpOut'], c{4});
  put(f, [n '_CpInRun'], c{5}); put(f, [n '_LogConcInRun'], c{6}); put(f, [n '_Method'], c{7});
  [L, E, F, S, K, M, Y] = std_curve(c{2}, c{3}, c{4}, c{5}, c{6}, c{7});
  put(f, [n '_LogConcOut'], L); put(f, [n '_Efficiency'], E); put(f, [n '_FitError'], F);
  put(f, [n '_SampleFlag'], S); put(f, [n '_LinkConc'], K); put(f, [n '_Slope'], M); put(f, [n '_YIntercept'], Y);
end
fclose(f);
