% Reference values for the tests of the fit drivers and start values of libMeltGenotyper2.so, written by GNU
% Octave (run by hand from this folder:
%   octave --no-gui --quiet make_meltgenotyper2_drivers.m
% ). The peak search, the direction check, the known-shape look-up, the next-candidate swap, the merge of close
% peaks and the climb to the maxima are transcribed step by step from their descriptions; the inputs are written
% beside the results. One line per array: name, number of dimensions, sizes, values.
1;

function put(fid, name, A)
  d = size(A);
  fprintf(fid, '%s %d', name, numel(d));
  fprintf(fid, ' %d', d);
  fprintf(fid, ' %.17g', A(:));
  fprintf(fid, '\n');
end

function F = ModelCurve(Tau, Tm, W, Amp, noise)
  Melt = zeros(size(Tau));
  for i = 1:numel(Tm)
    Melt = Melt + Amp(i) * ((tanh((W(i) / 0.05) * (Tau - Tm(i))) + 1) / 2);
  end
  F = (0.9 - 0.1 * Tau) .* (1 - Melt) + (0.05 - 0.02 * Tau) .* Melt;
  F = F + noise * sin(1.7 * (1:numel(Tau))');
end

function d = central(y, h)
  M = numel(y); d = zeros(size(y)); R = 2:M-1;
  d(R) = (y(R + 1) - y(R - 1)) / (2 * h); d(1) = d(2); d(M) = d(M - 1);
end

function [MeltTemps, MeltAreas, FailFlag] = VKTFindMelt(Data, MaxNumMelts, SYBR)
  M = numel(Data); Data = Data(:);
  if SYBR, SkipLeft = 15; SkipRight = 3; Reach = 3; else SkipLeft = 5; SkipRight = 5; Reach = 5; end
  dData = zeros(M, 1); d2Data = zeros(M, 1); d3Data = zeros(M, 1);
  R = 2:M-1;
  dData(R) = Data(R + 1) - Data(R - 1);
  d2Data(R) = Data(R + 1) - 2 * Data(R) + Data(R - 1);
  d3Data(R) = d2Data(R - 1) - d2Data(R + 1);
  FailFlag = 1; MeltTemps = zeros(1, MaxNumMelts + 1); MeltAreas = zeros(1, MaxNumMelts + 1);
  for p = 1:2
    if p == 1, v = d3Data; else v = dData; end
    DiffMax = zeros(1, M);
    for j = Reach+1:M-Reach
      w = v(max(1, j - Reach):min(M, j + Reach));
      [~, i] = min(w);
      DiffMax(j) = j + i - Reach;
    end
    DiffMax(1:SkipLeft) = SkipLeft; DiffMax(M-SkipRight-1:M) = M - SkipRight - 1;
    EvolveToMax = 1:M;
    while true
      Old = EvolveToMax; EvolveToMax = DiffMax(EvolveToMax);
      if norm(EvolveToMax - Old) == 0, break; end
    end
    TmEst = unique(EvolveToMax); TmEst = TmEst(2:end-1);
    if p == 1
      TmSave = TmEst;
    else
      TmEst = sort([TmEst, TmSave]);
      while true
        TmDiff = diff(TmEst); TooClose = find(TmDiff <= 0.025); SpreadOut = find(TmDiff > 0.025);
        TmEst = TmEst(SpreadOut);
        if isempty(TooClose), break; end
      end
    end
  end
  if SYBR == 0
    TotalArea = sum(-dData);
    AreaEst = zeros(1, numel(TmEst));
    for j = 1:numel(TmEst)
      Domain = find(EvolveToMax == TmEst(j));
      AreaEst(j) = sum(-dData(Domain)) / TotalArea;
    end
  else
    P = zeros(1, 11);
    for j = 10:20, P(j - 9) = mean(-dData(j:j+10)); end
    BackLoLevel = median(P);
    BackHiLevel = mean(-dData(M-5:M-1));
    LeftBack = find(-dData < 2 * BackLoLevel);
    Jump = find(diff(LeftBack) > 1, 1);
    if isempty(Jump), Jump = numel(LeftBack); end
    L = M - 5 - Jump;
    DD = zeros(M, 1);
    DD(1:Jump) = -dData(1:Jump) - BackLoLevel;
    SlopeDown = BackLoLevel + (BackHiLevel - BackLoLevel) * (1:L)' / L;
    DD(Jump+1:M-5) = -dData(Jump+1:M-5) - SlopeDown;
    AreaEst = DD(TmEst)';
  end
  [~, order] = sort(-AreaEst); TmEst = TmEst(order); AreaEst = AreaEst(order);
  N = min(numel(TmEst), MaxNumMelts + 1);
  if N ~= MaxNumMelts + 1
    FailFlag = 0;
    MeltTemps(1:N) = TmEst(1:N) / M;
    MeltAreas(1:N) = AreaEst(1:N) / sum(AreaEst(1:N) + eps);
  end
end

function ReturnFlag = TmValidateInput(Temps, Flors)
  ReturnFlag = 0;
  M = numel(Flors);
  dFlors = Flors(12:M) - Flors(10:M-2);
  L = numel(dFlors);
  r = round(0.9 * L);
  dFlors = dFlors - max(0, mean(dFlors(r:L)));
  if abs(max(dFlors)) > abs(min(dFlors)), ReturnFlag = 1; end
end

function S = Step(Tau, c, w)
  S = 1 - (tanh((Tau - c) / w) + 1) / 2;
end

function [K, Pos] = SyntheticShapes()
  Tau = (1:128)'; K = []; Pos = [];
  for w = [2 4 6]
    for c = 12:6:114
      K = [K, Step(Tau, c, w)]; Pos = [Pos; [c NaN NaN NaN NaN NaN] / 128];
    end
  end
  C = 12:8:116;
  for a = 1:13
    for b = a+1:14
      for r = [0.75 0.5 0.25]
        K = [K, r * Step(Tau, C(a), 4) + (1 - r) * Step(Tau, C(b), 4)];
        Pos = [Pos; [C(a) C(b) NaN NaN NaN NaN] / 128];
      end
    end
  end
end

function TmGuess = CompareToMelt(ScaleFluors, File)
  fid = fopen(File, 'r');
  if fid < 0, TmGuess = NaN; return; end
  Curves = fread(fid, 12032, 'float32', 0, 'ieee-le'); Positions = fread(fid, 564, 'float32', 0, 'ieee-le');
  fclose(fid);
  if numel(Curves) < 12032 || numel(Positions) < 564, TmGuess = NaN; return; end
  [K2, P2] = SyntheticShapes();
  K = [reshape(Curves, 128, 94), K2]; Pos = [reshape(Positions, 94, 6); P2];
  T = (0:127)' / 127; S = ScaleFluors;
  A = [128, sum(T), sum(S); sum(T), sum(T .^ 2), sum(T .* S); sum(S), sum(T .* S), sum(S .^ 2)];
  B = [ones(1, 128); T'; S'];
  X = A \ (B * K);
  Fit = ones(128, 1) * X(1, :) + T * X(2, :) + S * X(3, :);
  E = sum((K - Fit) .^ 2) / 128;
  [e, j] = min(E);
  if e < 1e-5
    p = Pos(j, :); TmGuess = sort(p(~isnan(p)));
  else
    TmGuess = NaN;
  end
end

function TmSwap = CheckNextSYBR(CurrentFit, TmValues, AreaValues, Widths, N, Method)
  Tm = CurrentFit{1};
  if numel(Tm) == N
    Keep = 1:N-1;
  else
    Keep = [];
    for k = 1:numel(Tm)
      [~, Keep(k)] = min(abs(TmValues - Tm(k)));
    end
  end
  Missing = setdiff(1:N, Keep);
  Remainder = setdiff(setdiff(1:Method+1, Keep), Missing);
  Set = [Keep, Remainder, Missing];
  TmSwap = {TmValues(Set), ones(size(TmValues)), AreaValues(Set)};
end

function [Tm, Width, Area, NumMelts, CombineFlag] = MergeStep(Tm, Width, Area, N, MinT, DelT, Cutoff)
  NumMelts = numel(Tm); CombineFlag = 0;
  [Tm, p] = sort(Tm); Width = Width(p); Area = Area(p); P = numel(p);
  if ~(N > 0), return; end
  Tm = Tm(1:N); Width = Width(1:N); Area = Area(1:N);
  k = Tm > 0; Tm = Tm(k); Width = Width(k); Area = Area(k);
  TmVal = Tm * DelT + MinT; TmDiff = diff(TmVal);
  index = find(TmDiff < Cutoff) + 1;
  if ~isempty(index) && P > 1
    Tm(index) = (Tm(index) + Tm(index - 1)) / 2; Tm(index - 1) = 0;
    Area(index) = Area(index) + Area(index - 1); Area(index - 1) = 0;
    Width(index) = Width(index) + Width(index - 1); Width(index - 1) = 0;
    CombineFlag = 1;
  end
  k = Tm > 0; Tm = Tm(k); Width = Width(k); Area = Area(k); NumMelts = numel(Tm);
  [~, j] = sort(-Area); Tm = Tm(j); Width = Width(j); Area = Area(j);
end

function TmGuess = AbandonGuess(Temps, dFluors)
  M = size(dFluors, 1); dData = -dFluors;
  DiffMax = zeros(M, 1);
  for i = 1:M
    Reach = max(i - 5, 1):min(i + 5, M);
    [~, k] = max(dData(Reach)); DiffMax(i) = Reach(k);
  end
  EvolveToMax = (1:M)';
  while true
    Old = EvolveToMax; EvolveToMax = DiffMax(EvolveToMax);
    if norm(EvolveToMax - Old) == 0, break; end
  end
  TmEst = unique(EvolveToMax); AreaEst = dData(TmEst);
  [~, k] = max(AreaEst); TmGuess = TmEst(k) / M; AreaEst(k) = -2^52;
  if numel(TmEst) > 1, [~, k] = max(AreaEst); TmGuess(2) = TmEst(k) / M; end
  TmGuess = min(Temps) + (max(Temps) - min(Temps)) * TmGuess;
end

fid = fopen('meltgenotyper2_drivers.txt', 'w');
Temps = linspace(60, 95, 128)'; Tau = (Temps - 60) / 35; dT = Temps(2) - Temps(1);

% ---- the peak search: model curves with one, two and three transitions, both chemistries, a wavy curve
curves = {
  ModelCurve(Tau, 0.5, 1.5, 1, 0),
  ModelCurve(Tau, [0.35 0.7], [1.5 2], [0.6 0.4], 0.0005),
  ModelCurve(Tau, [0.3 0.5 0.75], [2 2 2], [0.3 0.3 0.4], 0),
  ModelCurve(Tau, 0.6, 1.2, 1, 0.001) + 0.02 * Tau,
  0.5 + 0.2 * sin(Tau * 40),
  ones(128, 1),
};
for k = 1:numel(curves)
  D = curves{k}; D = (D - min(D)) / max(max(D) - min(D), eps);
  put(fid, sprintf('find_%d_Data', k), D);
  for sybr = [0 1]
    for maxn = [1 2 6]
      [T, A, Fl] = VKTFindMelt(D, maxn, sybr);
      tag = sprintf('find_%d_%d_%d', k, sybr, maxn);
      put(fid, [tag '_Temps'], T); put(fid, [tag '_Areas'], A); put(fid, [tag '_Fail'], Fl);
    end
  end
end

% ---- the direction check
rand('seed', 11);
checks = {
  -Tau, Tau, ModelCurve(Tau, 0.5, 1.5, 1, 0.001), ModelCurve(Tau, 0.5, 1.5, 1, 0.001) + 0.3 * Tau, ...
  [100 * ones(9, 1); linspace(1, 0, 119)'], [-100 * ones(9, 1); linspace(0, 1, 119)'], ...
  rand(128, 1), rand(128, 1), (1:12)', (12:-1:1)', [zeros(64, 1); ones(64, 1)] + 0.001 * sin((1:128)')
};
for k = 1:numel(checks)
  put(fid, sprintf('check_%d_Flors', k), checks{k});
  put(fid, sprintf('check_%d_Flag', k), TmValidateInput([], checks{k}));
end

% ---- the known-shape look-up: a stand-in shape file of 94 curves (rounded to single precision)
FileCurves = zeros(128, 94); FilePos = NaN(94, 6);
for i = 1:94
  c1 = 20 + i; w = 2 + mod(i, 5);
  if mod(i, 3) == 0
    c2 = min(c1 + 15, 120);
    FileCurves(:, i) = 0.4 * Step((1:128)', c1, w) + 0.6 * Step((1:128)', c2, w);
    FilePos(i, 1:2) = [c2 c1] / 128;
  else
    FileCurves(:, i) = Step((1:128)', c1, w);
    FilePos(i, 1) = c1 / 128;
  end
end
FileCurves = double(single(FileCurves)); FilePos = double(single(FilePos));
put(fid, 'known_FileCurves', FileCurves); put(fid, 'known_FilePositions', FilePos);
f = fopen('KnownMeltParams.dat', 'w');
fwrite(f, FileCurves(:), 'float32', 0, 'ieee-le'); fwrite(f, FilePos(:), 'float32', 0, 'ieee-le');
fclose(f);
[K2, P2] = SyntheticShapes();
probes = {
  3 + 2 * (0:127)' / 127 + 5 * FileCurves(:, 7),
  -1 + 0.5 * (0:127)' / 127 + 2 * FileCurves(:, 9),
  2 * K2(:, 30) + 1,
  K2(:, 54 + 100),
  ModelCurve(Tau, 0.5, 1.5, 1, 0.01),
  (0:127)' / 127,
};
for k = 1:numel(probes)
  S = probes{k}; S = (S - min(S)) / (max(S) - min(S));
  put(fid, sprintf('known_%d_ScaleFluors', k), S);
  put(fid, sprintf('known_%d_TmGuess', k), CompareToMelt(S, 'KnownMeltParams.dat'));
end
put(fid, 'known_SyntheticCurves', K2); put(fid, 'known_SyntheticPositions', P2);
delete('KnownMeltParams.dat');

% ---- the next-candidate swap
swaps = {
  {{[0.4 0.6]}, [0.4 0.6 0.5 0.7 0.3 0.2 0.8], 2, 6},
  {{[0.45]}, [0.4 0.6 0.5 0.7 0.3 0.2 0.8], 3, 6},
  {{[0.41 0.42]}, [0.4 0.6 0.5 0.7 0.3 0.2 0.8], 3, 6},
  {{[0.61 0.29 0.79]}, [0.4 0.6 0.5 0.7 0.3 0.2 0.8], 4, 6},
  {{[0.5]}, [0.4 0.6 0.5], 1, 2},
};
for k = 1:numel(swaps)
  s = swaps{k};
  Areas = 0.1 * (1:numel(s{2}));
  Sw = CheckNextSYBR(s{1}, s{2}, Areas, ones(size(s{2})), s{3}, s{4});
  tag = sprintf('swap_%d', k);
  put(fid, [tag '_Tm'], s{1}{1}); put(fid, [tag '_TmValues'], s{2}); put(fid, [tag '_Areas'], Areas);
  put(fid, [tag '_N'], s{3}); put(fid, [tag '_Method'], s{4});
  put(fid, [tag '_Out1'], Sw{1}); put(fid, [tag '_Out3'], Sw{3});
end

% ---- the merge of close peaks (Cutoff 3 degrees, 60 to 95 degrees C)
merges = {
  {[70 71.5 85], [1.2 1.4 1.6], [0.3 0.2 0.5]},
  {[74 70 72], [1 2 3], [0.2 0.3 0.5]},
  {[70 80 90], [1 2 3], [0.2 0.5 0.3]},
  {[-5 72 80], [1 2 3], [0.2 0.3 0.5]},
  {[66 68.5 71 84 86], [1 1 1 1 1], [0.1 0.2 0.3 0.15 0.25]},
};
for k = 1:numel(merges)
  m = merges{k};
  TmTau = (m{1} - 60) / 35;
  [Tm, W, A, n, flag] = MergeStep(TmTau, m{2}, m{3}, numel(TmTau), 60, 35, 3);
  tag = sprintf('merge_%d', k);
  put(fid, [tag '_Tm'], TmTau); put(fid, [tag '_Width'], m{2}); put(fid, [tag '_Area'], m{3});
  put(fid, [tag '_OutTm'], Tm); put(fid, [tag '_OutWidth'], W); put(fid, [tag '_OutArea'], A);
  put(fid, [tag '_NumMelts'], n); put(fid, [tag '_Combined'], flag);
  % the curve the refit sees: transitions at the merged positions
  put(fid, [tag '_Flors'], 1000 + 8000 * ModelCurve(Tau, sort(Tm), 1.5 * ones(size(Tm)), ones(size(Tm)) / numel(Tm), 0));
end

% ---- the climb to the maxima
climbs = {
  central(-exp(-((Temps - 75) / 2) .^ 2) * 500, dT),
  central(-(exp(-((Temps - 72) / 1) .^ 2) + 0.6 * exp(-((Temps - 72 - 8 * dT) / 1) .^ 2)) * 500, dT),
  -(1:128)',
  -(exp(-(((1:128)' - 50) / 1.5) .^ 2) + 0.7 * exp(-(((1:128)' - 58) / 1.5) .^ 2) + 0.05 * exp(-(((1:128)' - 54) / 25) .^ 2)),
  -(exp(-(((1:128)' - 50) / 1.5) .^ 2) + 0.7 * exp(-(((1:128)' - 54) / 1.5) .^ 2) + 0.05 * exp(-(((1:128)' - 52) / 25) .^ 2)),
  -(sin((1:128)' / 5) + 0.01 * (1:128)'),
};
for k = 1:numel(climbs)
  put(fid, sprintf('climb_%d_dFluors', k), climbs{k});
  put(fid, sprintf('climb_%d_TmGuess', k), AbandonGuess(Temps, climbs{k}));
end

% ---- model curves for the drivers: known transitions
put(fid, 'drive_Temps', Temps);
put(fid, 'drive_1_Flors', 1000 + 9000 * ModelCurve(Tau, 0.5, 1.5, 1, 0.0002));
put(fid, 'drive_1_Tm', 0.5);
put(fid, 'drive_2_Flors', 1000 + 9000 * ModelCurve(Tau, [0.4 0.7], [1.5 1.5], [0.5 0.5], 0.0002));
put(fid, 'drive_2_Tm', [0.4 0.7]);
put(fid, 'drive_3_Flors', 1000 + 9000 * ModelCurve(Tau, 0.62, 2, 1, 0.0002));
put(fid, 'drive_3_Tm', 0.62);
fclose(fid);
