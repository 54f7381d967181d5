% Reference values for the tests of libMeltGenotyper2.so, written by GNU Octave (run by hand from this folder:
%   octave --no-gui --quiet make_meltgenotyper2_reference.m
% ). The routines are transcribed step by step from their descriptions; the fits run Octave's own fminunc from
% the same start vectors the tests use. One line per array: name, number of dimensions, sizes, values.
1;

function put(fid, name, A)
  d = size(A);
  fprintf(fid, '%s %d', name, numel(d));
  fprintf(fid, ' %d', d);
  fprintf(fid, ' %.17g', A(:));
  fprintf(fid, '\n');
end

function [Parameter, Tau, ScaleFlors] = MeltAnalysisParams(Temps, Flors, Method, SYBRFlag)
  [M, N] = size(Flors);
  Parameter.StartFit = 1; Parameter.NumFits = Method; Parameter.EndFit = Method;
  lo = min(Temps); hi = max(Temps);
  if Method == 2 && SYBRFlag == 0
    v = [1 9 0.1 0.05 lo+5 lo+12 hi-3 3 0.2 0.9 lo hi 0.72 0.93 1.15 2 0 0.02];
  elseif Method == 2 && SYBRFlag == 1
    v = [1 10 0.077 0 lo+3 lo+6 hi-1 2 0.45 0.99 lo+3 hi-1 0.99 0.99 1.3 2 1 0.2];
  elseif Method == 6 && SYBRFlag == 0
    v = [3 9 0.1 0.05 lo+5 lo+12 hi-3 3 0.2 0.9 lo+3 hi 0.72 0.93 1.1 6 0 0];
  elseif Method == 6 && SYBRFlag == 1
    v = [3 9 0.1 0.07 lo+3 lo+12 hi 1.5 0.15 0.99 max(lo+3, 45) hi 0.99 0.99 1.02 6 1 0.2];
  else
    v = [];
  end
  if ~isempty(v)
    Parameter.StartFit = v(1); Parameter.MaxWidth = v(2); Parameter.MinRelHigh = v(3);
    Parameter.MinRelArea = v(4); Parameter.MinTmRange = v(5); Parameter.MinTmRange2 = v(6);
    Parameter.MaxTmRange = v(7); Parameter.Cutoff = v(8); Parameter.MaxAnneal = v(9); Parameter.Threshold = v(10);
    Parameter.TRange = v(11:12); Parameter.Threshold1 = v(13); Parameter.Threshold2 = v(14);
    Parameter.Improvement = v(15); Parameter.Method = v(16); Parameter.SYBR = v(17); Parameter.HeightWidth = v(18);
  end
  Parameter.SYBRSettings = [10 1]; Parameter.Sensitivity = 1; Parameter.Resolution = 0;
  Parameter.MinT = min(Temps); Parameter.DelT = max(Temps) - Parameter.MinT;
  Tau = (Temps - Parameter.MinT) / Parameter.DelT;
  ScaleFlors = (Flors - min(Flors)) / (max(Flors) - min(Flors));
  Parameter.Weight = ones(M, 1);
  if SYBRFlag == 1
    dT = ceil(5 * M / Parameter.DelT);
    R = (floor(-3 * dT / 4):ceil(3 * dT / 4))';
    S = M - dT - R;
    Parameter.Weight(S) = Parameter.Weight(S) + 2 * exp(-(R / 6).^2);
  end
  Parameter.SYBRFlag = SYBRFlag;
end

function Err = FitObjectiveFunction(X, Dummy)
  global F Tau MaxAnneal TmFlag TmSpecified SYBRSettings Fapprox Fback
  if MaxAnneal == 0, AddLength = 1; else AddLength = 0; end
  M = size(F, 1); L = numel(X);
  if TmFlag == 0
    N = round((L + AddLength) / 3); TMelt = X(1:N); TWidth = X(N+1:2*N); TAmp = X(2*N+1:3*N-1);
  else
    TMelt = TmSpecified'; N = round((L + AddLength) / 2); TWidth = X(1:N); TAmp = X(N+1:2*N-1);
  end
  if N > 1, TAmp(N) = 1 - sum(TAmp); else TAmp(1) = 1; end
  if MaxAnneal > 0, TAnneal = max(min(X(end), MaxAnneal), 0.1); else TAnneal = 0; end
  TWide0 = 0.05;
  Melt = zeros(M, 1);
  for i = 1:N
    Melt = Melt + TAmp(i) * ((tanh((TWidth(i) / TWide0) * (Tau - TMelt(i))) + 1) / 2);
  end
  MeltOne = 1 - Melt;
  Heavi = double(Tau <= TAnneal); TauTa = Tau - TAnneal; TauTa2 = (TauTa .* TauTa) .* Heavi;
  Basis = [MeltOne, MeltOne .* Tau, MeltOne .* TauTa2, Melt, Melt .* Tau];
  Index = 1:5;
  if MaxAnneal == 0, Index = [1 2 4 5]; end
  n = numel(Index); A = zeros(n); B = zeros(n, 1);
  for a = 1:n
    for b = 1:n
      s = 0; for j = 1:M, s = s + Basis(j, Index(a)) * Basis(j, Index(b)); end
      A(a, b) = s;
    end
    s = 0; for j = 1:M, s = s + F(j) * Basis(j, Index(a)); end
    B(a) = s;
  end
  LinSolution = zeros(5, 1);
  if rcond(A) > 1e-07
    LinSolution(Index) = A \ B;
  end
  a = LinSolution;
  Fapprox = (a(1) + a(2) * Tau + a(3) * TauTa2) .* MeltOne + (a(4) + a(5) * Tau) .* Melt;
  Fback = a(2) * MeltOne + a(5) * Melt;
  TmW = SYBRSettings(1) - 2.8 * max(TWidth);
  TAPen = (min(min(TMelt) - TAnneal - 0.02, 0))^2;
  Penalty = (min(min(TAmp), 0))^2 + (min(min(TMelt), 0))^2 + (min(min(TWidth) - 0.5, 0))^2 + TAPen + ...
            (max(max(TMelt), 1) - 1)^2 + (min(TmW, 0))^2;
  Residues = F - Fapprox; R = 2:M-1;
  dResidues = Residues(R + 1) - Residues(R - 1);
  Err = (sum(Residues .^ 2) + 15 * sum(dResidues .^ 2)) + 10 * Penalty;
end

function d = central(y, h)
  M = numel(y); d = zeros(size(y)); R = 2:M-1;
  d(R) = (y(R + 1) - y(R - 1)) / (2 * h); d(1) = d(2); d(M) = d(M - 1);
end

function [Fbest, dFbest, dFpeak, Residue] = RescaleBestFit(Flors, Fbest, Fback, ScaleFlors, dTau, dT)
  M = size(Flors, 1); R = 2:M-1;
  dFbest = central(Fbest, dTau);
  dFpeak = dFbest - Fback;
  dS = dFbest; dS(R) = (ScaleFlors(R + 1) - ScaleFlors(R - 1)) / (2 * dTau);
  Residue = sqrt(sum((dS - dFbest) .^ 2));
  if any(isnan(Fbest)) || max(Fbest) - min(Fbest) ~= 0
    a = [sum(Fbest .^ 2), sum(Fbest); sum(Fbest), M]; b = [sum(Flors .* Fbest); sum(Flors)];
    parms = a \ b;
    Fbest = parms(1) * Fbest + parms(2);
    dFbest = central(Fbest, dT);
    Scale = (max(dFbest) - min(dFbest)) / (max(dFpeak) - min(dFpeak));
    dFpeak = -Scale * dFpeak;
  else
    Fbest = zeros(size(Flors)); dFbest = Fbest;
  end
end

function Shoulder = ComputeShoulders(Tm, dT, dFpeak)
  N = numel(Tm); Shoulder = zeros(1, N);
  if N <= 1, return; end
  M = length(dFpeak); TmIndex = Tm * M; K = 1 / dT;
  d2 = zeros(size(dFpeak)); R = 2:M-1; d2(R) = dFpeak(R + 1) - dFpeak(R - 1);
  for i = 1:N
    lo = max(2, round(TmIndex(i) - floor(K))); hi = min(M - 1, round(TmIndex(i) + ceil(K)));
    Index = lo:hi;
    Shoulder(i) = abs(sum(sign(d2(Index)))) == numel(Index);
  end
end

function Results = RescaleTmResults(TmResults, Temps, dFpeak, dFbest, dFluors, MaxAnneal, SkipFilter)
  M = length(dFpeak);
  Tm = TmResults{1}; Width = TmResults{2}; Area = TmResults{3}; Anneal = TmResults{6};
  [Tm, I] = sort(Tm); Width = Width(I); Area = Area(I);
  minT = min(Temps); Trange = max(Temps) - minT; dT = Temps(2) - Temps(1);
  NumPeaks = sum(Tm > 0);
  AnnealIndex = max(1, ceil(min(Anneal, MaxAnneal) * M));
  Blend = NumPeaks * max(abs(dFbest(AnnealIndex)), abs(dFbest(M)));
  Slope = dFpeak(AnnealIndex + 1) - dFpeak(AnnealIndex);
  Noise = median(abs(dFbest - mean(dFbest) + mean(dFluors)));
  if max(dFpeak) < max(Blend, 1.5 * Noise) && Slope < 1e-6 && NumPeaks <= 2 && SkipFilter == 0
    TotalPeakArea = 0;
  else
    s = 0; for k = AnnealIndex:M, s = s + dFpeak(k); end
    TotalPeakArea = s * dT;
  end
  Results = zeros(5, 6);
  if TotalPeakArea == 0, return; end
  Shoulder = ComputeShoulders(Tm, dT, dFpeak);
  Tm = minT + Trange * Tm; Area = Area * TotalPeakArea;
  Height = interp1(Temps, dFpeak, Tm, 'pchip');
  Width = Area ./ Height;
  n = numel(Tm);
  Results(1, 1:n) = Tm; Results(2, 1:n) = Width; Results(3, 1:n) = Area; Results(4, 1:n) = Height;
  Results(5, 1:n) = Shoulder;
end

function [NumMelts, Results] = TmValidateResults(Parameter, ScaledResults, Unused, Noise)
  N = sum(ScaledResults(1, :) > 0);
  Tm = ScaledResults(1, 1:N); Wide = ScaledResults(2, 1:N) + sqrt(eps);
  Area = ScaledResults(3, 1:N) + eps; High = ScaledResults(4, 1:N) + eps;
  index = [find(Area <= 0), find(High <= 0), find(Wide > Parameter.MaxWidth), find(Tm < Parameter.MinTmRange), ...
           find(Tm > Parameter.MaxTmRange), find(Area / max(Area) < Parameter.MinRelArea)];
  if Parameter.SYBR == 0
    index = [index, find(High / max(High) < Parameter.MinRelHigh)];
    if N > 1 && max(High) > 1.5 * Noise && min(High / max(High)) < 0.2
      index = [index, find(High ./ Wide < Parameter.HeightWidth)];
    end
  elseif Parameter.SYBR == 1 && Parameter.Method >= 2
    index = [index, find(High / max(High) < Parameter.MinRelHigh), find(High ./ Wide < Parameter.HeightWidth)];
  else
    index = [index, find(High ./ Wide < Parameter.HeightWidth & High / max(High) < Parameter.MinRelHigh)];
  end
  Keep = setdiff(1:N, unique(index));
  Results = zeros(5, 6); NumMelts = numel(Keep);
  Results(:, 1:NumMelts) = ScaledResults(:, Keep);
end

function F = ModelCurve(Tau, Tm, W, Amp, noise)
  Melt = zeros(size(Tau));
  for i = 1:numel(Tm)
    Melt = Melt + Amp(i) * ((tanh((W(i) / 0.05) * (Tau - Tm(i))) + 1) / 2);
  end
  F = (0.9 - 0.1 * Tau) .* (1 - Melt) + (0.05 - 0.02 * Tau) .* Melt;
  F = F + noise * sin(1.7 * (1:numel(Tau))');
end

global F Tau MaxAnneal TmFlag TmSpecified SYBRSettings Fapprox Fback
fid = fopen('meltgenotyper2_reference.txt', 'w');

% ---- analysis parameters of one curve, every branch
Temps = linspace(60, 95, 128)';
TauAxis = (Temps - 60) / 35;
Flors = 2000 + 8000 * ModelCurve(TauAxis, [0.5 0.7], [1.5 2], [0.6 0.4], 0.002);
put(fid, 'params_Temps', Temps); put(fid, 'params_Flors', Flors);
for c = [2 0; 2 1; 6 0; 6 1]'
  [P, T, S] = MeltAnalysisParams(Temps, Flors, c(1), c(2));
  tag = sprintf('params_%d_%d', c(1), c(2));
  put(fid, [tag '_Tau'], T); put(fid, [tag '_ScaleFlors'], S); put(fid, [tag '_Weight'], P.Weight);
  put(fid, [tag '_Fields'], [P.StartFit P.MaxWidth P.MinRelHigh P.MinRelArea P.MinTmRange P.MinTmRange2 ...
      P.MaxTmRange P.Cutoff P.MaxAnneal P.Threshold P.TRange P.Threshold1 P.Threshold2 P.Improvement P.Method ...
      P.SYBR P.HeightWidth P.MinT P.DelT]);
end

% ---- the objective: free and fixed layouts, annealing on and off
Tau = TauAxis; SYBRSettings = [10 1];
cases = {
  {[0.5], [1.5], [1], 0.002, 0, [], 0.2, [0.48 1.4 0.15]},
  {[0.4 0.65], [1.5 2], [0.4 0.6], 0.001, 0, [], 0, [0.41 0.63 1.3 2.1 0.35]},
  {[0.4 0.65], [1.5 2], [0.4 0.6], 0.001, 1, [0.4 0.65], 0.15, [1.3 2.1 0.35 0.12]},
  {[0.3 0.5 0.7], [1 2 3], [0.2 0.3 0.5], 0.001, 0, [], 0.2, [0.31 0.52 0.69 1.1 2.2 2.9 0.25 0.3 0.13]},
  {[0.5], [1.5], [1], 0.002, 0, [], 0.2, [-0.1 4 0.5]},
};
for k = 1:numel(cases)
  c = cases{k};
  F = ModelCurve(Tau, c{1}, c{2}, c{3}, c{4}); TmFlag = c{5}; TmSpecified = c{6}; MaxAnneal = c{7};
  X = c{8};
  Err = FitObjectiveFunction(X, []);
  tag = sprintf('objective_%d', k);
  put(fid, [tag '_F'], F); put(fid, [tag '_TmFlag'], TmFlag); put(fid, [tag '_TmSpecified'], TmSpecified);
  put(fid, [tag '_MaxAnneal'], MaxAnneal); put(fid, [tag '_X'], X); put(fid, [tag '_Err'], Err);
  put(fid, [tag '_Fapprox'], Fapprox); put(fid, [tag '_Fback'], Fback);
  % rescaling and the peak table from this model curve
  FlorsK = 1500 + 6000 * F; dTau = Tau(2) - Tau(1); dT = Temps(2) - Temps(1);
  [Fb, dFb, dFp, Res] = RescaleBestFit(FlorsK, Fapprox, Fback, F, dTau, dT);
  put(fid, [tag '_Flors'], FlorsK); put(fid, [tag '_Fbest'], Fb); put(fid, [tag '_dFbest'], dFb);
  put(fid, [tag '_dFpeak'], dFp); put(fid, [tag '_Residue'], Res);
  if TmFlag == 0
    N = round((numel(X) + (MaxAnneal == 0)) / 3); Tm = X(1:N); W = X(N+1:2*N);
    if N > 1, Amp = [X(2*N+1:3*N-1), 1 - sum(X(2*N+1:3*N-1))]; else Amp = 1; end
  else
    N = round((numel(X) + (MaxAnneal == 0)) / 2); Tm = TmSpecified; W = X(1:N);
    Amp = [X(N+1:end-1), 1 - sum(X(N+1:end-1))];
  end
  if MaxAnneal ~= 0, An = X(end); else An = 0; end
  dFl = central(FlorsK, dT);
  for skip = [0 1]
    Results = RescaleTmResults({fliplr(Tm), fliplr(W), fliplr(Amp), Fb, Fback, An}, Temps, dFp, dFb, dFl, ...
                               max(MaxAnneal, 0.15), skip);
    put(fid, sprintf('%s_table_%d', tag, skip), Results);
  end
end

% ---- validation: tables over every branch
rand('seed', 7);
k = 0;
for c = [2 0; 2 1; 6 0; 6 1; 7 0]'
  [P, T, S] = MeltAnalysisParams(Temps, Flors, c(1), c(2));
  if c(1) == 7
    P.MaxWidth = 9; P.MinTmRange = 65; P.MaxTmRange = 92; P.MinRelArea = 0.05; P.MinRelHigh = 0.1;
    P.HeightWidth = 0.02; P.SYBR = 2; P.Method = 6;
  end
  for t = 1:12
    k = k + 1;
    n = 1 + mod(t, 5);
    Table = zeros(5, 6);
    Table(1, 1:n) = sort(60 + 35 * rand(1, n));
    Table(2, 1:n) = 1 + 10 * rand(1, n);
    Table(3, 1:n) = 1000 * rand(1, n) .^ 2 - 20 * (rand(1, n) < 0.1);
    Table(4, 1:n) = 300 * rand(1, n) .^ 2;
    Table(5, 1:n) = rand(1, n) < 0.3;
    Noise = 10 * rand();
    [NumMelts, Results] = TmValidateResults(P, Table, 0.2, Noise);
    tag = sprintf('validate_%d', k);
    put(fid, [tag '_Case'], [c(1) c(2) Noise]); put(fid, [tag '_Table'], Table);
    put(fid, [tag '_NumMelts'], NumMelts); put(fid, [tag '_Results'], Results);
  end
end

% ---- fits of model curves with known transitions, by Octave's fminunc from the tests' start vectors
fits = {
  {[0.5], [1.5], [1], 0.001, 0.15, [0.45 1.2 0.12]},
  {[0.42], [2.2], [1], 0.001, 0, [0.47 1.6]},
  {[0.4 0.65], [1.5 2], [0.4 0.6], 0.001, 0.15, [0.37 0.68 1.2 1.8 0.5 0.12]},
};
TmFlag = 0; TmSpecified = [];
opts = optimset('TolX', 1e-6, 'TolFun', 1e-6, 'MaxIter', 400, 'MaxFunEvals', 600);
for k = 1:numel(fits)
  c = fits{k};
  F = ModelCurve(Tau, c{1}, c{2}, c{3}, c{4}); MaxAnneal = c{5};
  [Xbest, fval] = fminunc(@(x) FitObjectiveFunction(x, []), c{6}, opts);
  tag = sprintf('fit_%d', k);
  put(fid, [tag '_F'], F); put(fid, [tag '_MaxAnneal'], MaxAnneal); put(fid, [tag '_X0'], c{6});
  put(fid, [tag '_True'], [c{1} c{2} c{3}]); put(fid, [tag '_X'], Xbest); put(fid, [tag '_fval'], fval);
end
fclose(fid);
