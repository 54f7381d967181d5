% Reference values of the Tm-calling routines of ScanCore1 (peak starts, shoulder codes, rescaling), written by
% GNU Octave (run by hand from this folder:  octave --no-gui --quiet make_tmcalling_reference.m  and commit
% tmcalling_reference.txt). The routines are transcribed below from their descriptions; the inputs are made here
% and written with the results. Each line: name, number of dimensions, sizes, values.
1;

function put(f, name, x)
  x = double(x);
  d = size(x);
  fprintf(f, '%s %d', name, numel(d));
  fprintf(f, ' %d', d);
  fprintf(f, ' %.17g', x(:));
  fprintf(f, '\n');
end

function r = round_away(x)
  r = sign(x) .* floor(abs(x) + 0.5);
end

function [MeltTemps, MeltAreas, FailFlag] = VKTFindMelt(Data, MaxNumMelts, SYBR)
  M = size(Data, 1);
  FailFlag = 1; MeltTemps = zeros(1, MaxNumMelts + 1); MeltAreas = zeros(1, MaxNumMelts + 1);
  dData = zeros(M, 1); d2Data = zeros(M, 1); d3Data = zeros(M, 1);
  R = 2:M - 1;
  dData(R) = Data(R + 1) - Data(R - 1);
  d2Data(R) = Data(R + 1) - 2 * Data(R) + Data(R - 1);
  d3Data(R) = d2Data(R - 1) - d2Data(R + 1);
  SkipLeft = 5; SkipRight = 5;
  Reach = 5;
  while Reach > 0
    DiffMax = zeros(1, M);
    for j = Reach + 1:M - Reach
      lo = max(1, j - Reach); hi = min(M, j + Reach);
      [~, at] = min(d3Data(lo:hi));
      DiffMax(j) = lo + at - 1;
    end
    DiffMax(1:SkipLeft) = SkipLeft;
    DiffMax(M - SkipRight - 1:M) = M - SkipRight - 1;
    EvolveToMax = 1:M;
    while true
      Old = EvolveToMax;
      EvolveToMax = DiffMax(EvolveToMax);
      if norm(EvolveToMax - Old) == 0, break; end
    end
    u = unique(EvolveToMax);
    TmEst = u(2:end - 1);
    NumTm = numel(TmEst);
    TotalArea = sum(-dData);
    AreaEst = zeros(1, NumTm);
    for j = 1:NumTm
      Domain = find(EvolveToMax == TmEst(j));
      AreaEst(j) = sum(-dData(Domain)) / TotalArea;
    end
    [AreaEst, order] = sort(AreaEst, 'descend');
    TmEst = TmEst(order);
    N = min(NumTm, MaxNumMelts + 1);
    if N == MaxNumMelts + 1
      FailFlag = 0;
      MeltTemps(1:N) = TmEst(1:N) / M;
      MeltAreas(1:N) = AreaEst(1:N) / sum(AreaEst(1:N) + 2.220446049250313e-16);
      return;
    end
    Reach = Reach - 1;
  end
end

function Shoulder = ComputeShoulders(Tm, dT, dFpeak)
  N = numel(Tm);
  Shoulder = zeros(1, N);
  if N <= 1, return; end
  M = numel(dFpeak);
  TmIndex = Tm * M;
  d2Fpeak = zeros(size(dFpeak));
  R = 2:M - 1;
  d2Fpeak(R) = dFpeak(R + 1) - dFpeak(R - 1);
  K = 1 / dT;
  for i = 1:N
    IndexMin = max(2, round_away(TmIndex(i) - floor(K)));
    IndexMax = min(M - 1, round_away(TmIndex(i) + ceil(K)));
    Index = IndexMin:IndexMax;
    S = abs(sum(sign(d2Fpeak(Index))));
    if S == numel(Index), Shoulder(i) = 1; end
    if S == round_away(numel(Index) * 0.6666666666666666), Shoulder(i) = 2; end
  end
end

function [ReturnFlag, ErrFlag, ErrMsg, Tau, ScaleFluors] = RescaleValidate(Temps, Fluors)
  ReturnFlag = 0; ErrFlag = 0; ErrMsg = '';
  Tau = []; ScaleFluors = [];
  if max(Fluors) - min(Fluors) < 1.4901161193847656e-08
    ReturnFlag = 1; return;
  end
  if max(Temps) - min(Temps) < 5 || size(Temps, 1) < 10
    ReturnFlag = 1; Tau = Temps; ScaleFluors = Fluors; return;
  end
  n = numel(Fluors);
  dFluors = Fluors(12:n) - Fluors(10:n - 2);
  tail = mean(dFluors(round_away(0.9 * numel(dFluors)):end));
  dFluors = dFluors - max(0, tail);
  if abs(max(dFluors)) > abs(min(dFluors))
    ReturnFlag = 1; Tau = Temps; ScaleFluors = Fluors; return;
  end
  Tau = (Temps - min(Temps)) / (max(Temps) - min(Temps));
  ScaleFluors = (Fluors - min(Fluors)) / (max(Fluors) - min(Fluors));
end

function Results = RescaleTmResults(Tm, Area, Width, Temps, dFpeak, dFbest, dFluors, TmFlag)
  M = numel(dFpeak);
  [Tm, order] = sort(Tm); Area = Area(order); Width = Width(order);
  minT = min(Temps); Trange = max(Temps) - min(Temps); dT = Temps(2) - Temps(1);
  NumPeaks = sum(Tm > 0);
  Blend = NumPeaks * max(abs(dFbest(1)), abs(dFbest(end)));
  Slope = dFpeak(2) - dFpeak(1);
  Noise = median(abs(dFbest - mean(dFbest) + mean(dFluors)));
  if max(dFpeak) < max(Blend, Noise) && Slope < 1e-08 && NumPeaks <= 2 && ~TmFlag
    TotalPeakArea = 0;
  else
    TotalPeakArea = sum(dFpeak(1:M)) * (Temps(2) - Temps(1));
  end
  if TotalPeakArea == 0
    Results = zeros(5, 6); return;
  end
  Shoulder = ComputeShoulders(Tm, dT, dFpeak);
  if numel(Tm) > 0
    Tm = minT + Trange * Tm;
    Area = Area * TotalPeakArea;
    Height = interp1(Temps, dFpeak, Tm, 'pchip', NA);
    Width = Area ./ Height;
  end
  if TmFlag
    bad = unique([find(Height < 0), find(Area < 0), find(Width < 0), find(Width > Temps(end) - Temps(1))]);
    Height(bad) = 4.440892098500626e-16; Area(bad) = 4.440892098500626e-16; Width(bad) = 4.440892098500626e-16;
  end
  Results = zeros(5, 6);
  n = numel(Tm);
  Results(1, 1:n) = Tm; Results(2, 1:n) = Width; Results(3, 1:n) = Area;
  Results(4, 1:n) = Height; Results(5, 1:n) = Shoulder;
end

f = fopen('tmcalling_reference.txt', 'w');
T = linspace(60, 95, 128)';
% Curves scaled to [0, 1]: two and three falls of different shares, with a slight ripple.
data1 = 0.65 ./ (1 + exp((T - 74) / 0.9)) + 0.35 ./ (1 + exp((T - 85) / 0.7)) + 0.002 * sin(5 * T);
data2 = 0.5 ./ (1 + exp((T - 70) / 1.0)) + 0.3 ./ (1 + exp((T - 80) / 0.8)) + 0.2 ./ (1 + exp((T - 88) / 0.6));
put(f, 'find_data1', data1); put(f, 'find_data2', data2);
for m = 1:3
  [mt, ma, ff] = VKTFindMelt(data1, m, 0);
  put(f, sprintf('find1_%d', m), [mt ma ff]);
  [mt, ma, ff] = VKTFindMelt(data2, m, 0);
  put(f, sprintf('find2_%d', m), [mt ma ff]);
end

[mt, ma, ff] = VKTFindMelt(data1, 40, 0);
put(f, 'find1_40', [mt ma ff]);

% A peak curve of two overlapping peaks (the second a shoulder) and one of two clear peaks.
peak1 = exp(-((T - 75) / 2.5) .^ 2) + 0.3 * exp(-((T - 79) / 2.0) .^ 2);
peak2 = exp(-((T - 72) / 1.5) .^ 2) + 0.8 * exp(-((T - 84) / 1.5) .^ 2);
dT = T(2) - T(1);
tmA = ([75 79.3] - 60) / 35; tmB = ([72 84] - 60) / 35; tmC = [0.1 0.35 0.5 0.9];
put(f, 'sh_peak1', peak1); put(f, 'sh_peak2', peak2);
put(f, 'sh_tmA', tmA); put(f, 'sh_tmB', tmB); put(f, 'sh_tmC', tmC);
put(f, 'sh_A', ComputeShoulders(tmA, dT, peak1));
put(f, 'sh_B', ComputeShoulders(tmB, dT, peak2));
put(f, 'sh_C', ComputeShoulders(tmC, dT, peak1'));
put(f, 'sh_C_coarse', ComputeShoulders(tmC, 0.7, peak1));

% Rescaling: a falling curve, a rising one, and the results of fitted peaks.
fall = 1000 ./ (1 + exp((T - 80) / 1.5)) + 300 - 2 * (T - 60);
[rf, ef, em, tau, sc] = RescaleValidate(T, fall);
put(f, 'val_fall', fall); put(f, 'val_fall_flag', rf); put(f, 'val_fall_tau', tau); put(f, 'val_fall_scaled', sc);
[rf, ef, em, tau, sc] = RescaleValidate(T, flipud(fall));
put(f, 'val_rise_flag', rf);
dFbest = peak2 + 0.01 * sin(3 * T);
dFluors = peak2 + 0.02 * cos(2 * T);
put(f, 'res_dFbest', dFbest); put(f, 'res_dFluors', dFluors);
put(f, 'res_A', RescaleTmResults([0.7 0.2], [0.4 0.6], [0.05 0.03], T, peak2, dFbest, dFluors, 0));
put(f, 'res_B', RescaleTmResults([0.3428 0.6857 1.2], [0.5 0.3 0.2], [1 1 1], T, peak2, dFbest, dFluors, 1));
put(f, 'res_C', RescaleTmResults([0.3 0.5], [0.5 0.5], [1 1], T, 0.001 * peak2, dFbest, dFluors, 0));
put(f, 'res_D', RescaleTmResults([0.3 0.5], [0.5 0.5], [1 1], T, 0.001 * peak2, dFbest, dFluors, 1));
fclose(f);
