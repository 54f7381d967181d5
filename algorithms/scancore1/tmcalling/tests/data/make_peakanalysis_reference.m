% Reference values of the Tm-calling routines of ScanCore1 that do not pass through the native minimiser: the peak
% objective, the peak validation in every branch, the melt preparation for both chemistries, the pair scorer and the
% grouping; written by GNU Octave (run by hand from this folder:
%   octave --no-gui --quiet make_peakanalysis_reference.m
% and commit peakanalysis_reference.txt). The routines are transcribed from their descriptions (the temperature
% offsets from ../../../tests/data/make_scanning_reference.m); inputs are made here and written with the results.
% Each line: name, number of dimensions, sizes, values.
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

function [ind, t0] = crossing2(S, t, level, par)
  n = length(S);
  if nargin < 2 || isempty(t)
    t = 1:n;
  elseif length(t) ~= n
    error('t and S must be of identical length!');
  end
  if nargin < 3, level = 0; end
  if nargin < 4, par = struct('interpolation', 'none'); end
  S = S - level;
  S1 = S(2:n) .* S(1:n-1);
  ind = find(S1 <= 0);
  t0 = t(ind);
  if strcmp(par.interpolation, 'linear')
    for i = 1:numel(ind)
      if abs(S(ind(i))) > 2.220446049250313e-16
        t0(i) = t0(i) - S(ind(i)) * (t(ind(i)+1) - t(ind(i))) / (S(ind(i)+1) - S(ind(i)));
      end
    end
  end
end

function [HighOffset, MaxPeak, MaxZero] = TempOffsetHigh2(Temps, Flors, DFlors, TmFlag)
  [M, K] = size(Flors);
  [DFlorsTm, DFlorsTm_ndx] = max(-DFlors);
  if TmFlag ~= 0 && K < 10
    for i = 1:K
      ShiftRangeFlag = 1;
      while ShiftRangeFlag == 1
        start = min(DFlorsTm_ndx(i) + 10, M);
        [tempTm, tempTm_ndx] = max(-DFlors(start:M, i));
        if tempTm ~= -DFlors(start, i) && tempTm_ndx <= M - start
          DFlorsTm(i) = tempTm;
          DFlorsTm_ndx(i) = DFlorsTm_ndx(i) + 10 + tempTm_ndx - 1;
        else
          ShiftRangeFlag = 0;
        end
      end
    end
  end
  TmEdges = Temps(1):1:Temps(128);
  TmHist = histc(Temps(DFlorsTm_ndx), TmEdges);
  MaxTm = TmEdges(max(find(TmHist - 0.1 * K > 0)));
  MaxTm_ndx = 128;
  while MaxTm_ndx > 1 && Temps(MaxTm_ndx) > MaxTm
    MaxTm_ndx = MaxTm_ndx - 1;
  end
  ONE_ndx = ceil(1 / (Temps(2) - Temps(1)));
  Peak_ndx = MaxTm_ndx * ones(1, K);
  for j = 1:K
    FLAG = 1; ndx_old = 128; SEARCH_ndx = 128 - ONE_ndx;
    SampleTm = 0.1 * (DFlorsTm(j) + DFlors(128, j));
    while FLAG == 1 && SEARCH_ndx > MaxTm_ndx
      [Peak, ndx] = max(-DFlors(SEARCH_ndx:128, j) + DFlors(128, j));
      ndx = ndx + SEARCH_ndx - 1;
      if ndx == ndx_old && Peak >= SampleTm
        FLAG = 0; Peak_ndx(j) = ndx;
      else
        ndx_old = ndx;
      end
      SEARCH_ndx = SEARCH_ndx - ONE_ndx;
    end
  end
  PeakEdges = (Temps(MaxTm_ndx) - 1):1:(Temps(128) + 1);
  PeakHist = histc(Temps(Peak_ndx), PeakEdges);
  if TmFlag ~= 0 && K > 5
    minthresh = max(1, 0.05 * K);
  else
    minthresh = 0.05 * K;
  end
  MaxPeak = PeakEdges(max(find(PeakHist - minthresh > 0)));
  MaxPeak_ndx = 128;
  while MaxPeak_ndx > MaxTm_ndx && Temps(MaxPeak_ndx) > MaxPeak
    MaxPeak_ndx = MaxPeak_ndx - 1;
  end
  if TmFlag == 0
    MaxZero = Temps(M);
  else
    Z_ndx = [];
    for i = 1:K
      Cross = crossing2(-DFlors(MaxPeak_ndx:M, i));
      if ~isempty(Cross)
        Z_ndx(end + 1) = min(Cross) + MaxPeak_ndx;
      end
    end
    if isempty(Z_ndx), Z_ndx = ones(1, K); end
    ZeroEdges = Temps(MaxPeak_ndx):1:Temps(M);
    ZeroHist = histc(Temps(Z_ndx), ZeroEdges);
    MaxZero = min([ZeroEdges(min(find(ZeroHist - 0.02 * K > 0))), ZeroEdges(end)]);
  end
  wght = 0.625;
  HighOffset = Temps(128) - (wght * MaxPeak + (1 - wght) * Temps(128));
end

function [LowOffset, MinPeak, MinZero] = TempOffsetLow2(Temps, Flors, DFlors, TmFlag)
  [M, K] = size(Flors);
  if TmFlag > 0
    percent1 = 0.02; percent2 = 0.02;
  else
    percent1 = 0.1; percent2 = 0.075;
  end
  [DFlorsTm, DFlorsTm_ndx] = max(-DFlors);
  if TmFlag > 0
    for i = 1:K
      ShiftRangeFlag = 1;
      while ShiftRangeFlag == 1 && DFlorsTm_ndx(i) > 5
        [tempTm, tempTm_ndx] = max(-DFlors(1:DFlorsTm_ndx(i) - 5, i));
        if tempTm ~= -DFlors(DFlorsTm_ndx(i) - 5, i) && tempTm_ndx > 1
          DFlorsTm(i) = tempTm;
          DFlorsTm_ndx(i) = tempTm_ndx;
        else
          ShiftRangeFlag = 0;
        end
      end
    end
  end
  TmEdges = Temps(1):1:Temps(M);
  TmHist = histc(Temps(DFlorsTm_ndx), TmEdges);
  MinTm = TmEdges(min(find(TmHist - percent1 * K > 0)));
  MinTm_ndx = 1;
  while MinTm_ndx < M && Temps(MinTm_ndx) < MinTm
    MinTm_ndx = MinTm_ndx + 1;
  end
  ONE_ndx = ceil(1 / (Temps(2) - Temps(1)));
  Peak_ndx = MinTm_ndx * ones(1, K);
  for i = 1:K
    FLAG = 1; ndx_old = 1; SEARCH_ndx = 1;
    if TmFlag == 2
      SampleTm = 0.04 * (DFlorsTm(i) + DFlors(1, i));
    else
      SampleTm = 0.1 * (DFlorsTm(i) + DFlors(1, i));
    end
    while FLAG == 1 && SEARCH_ndx < MinTm_ndx
      SEARCH_ndx = SEARCH_ndx + ONE_ndx;
      [Peak, ndx] = max(-DFlors(1:SEARCH_ndx, i) + DFlors(1, i));
      if ndx == ndx_old && Peak >= SampleTm
        FLAG = 0; Peak_ndx(i) = ndx;
      else
        ndx_old = ndx;
      end
    end
  end
  PeakEdges = Temps(1):1:(Temps(MinTm_ndx) + 1);
  PeakHist = histc(Temps(Peak_ndx), PeakEdges);
  MinPeak = PeakEdges(min(find(PeakHist - percent2 * K > 0)));
  MinPeak_ndx = 1;
  while MinPeak_ndx < MinTm_ndx && Temps(MinPeak_ndx) < MinPeak
    MinPeak_ndx = MinPeak_ndx + 1;
  end
  Z_ndx = [];
  for i = 1:K
    Cross = crossing2(-DFlors(1:MinPeak_ndx, i));
    if ~isempty(Cross)
      Z_ndx(end + 1) = min(Cross);
    end
  end
  if isempty(Z_ndx), Z_ndx = ones(1, K); end
  ZeroEdges = Temps(1):1:(Temps(MinTm_ndx) + 1);
  ZeroHist = histc(Temps(Z_ndx), ZeroEdges);
  MinZero = max([ZeroEdges(min(find(ZeroHist - 0.05 * K > 0))), Temps(1)]);
  wght = 0.5;
  LowOffset = wght * MinZero + (1 - wght) * MinPeak - Temps(1);
end

function Err = FitObjectiveFunction(X, Dummy)
  global F Tau MaxAnneal TmFlag TmSpecified SYBRSettings Fapprox Fback
  if MaxAnneal == 0, AddLength = 1; else AddLength = 0; end
  M = size(F, 1);
  L = numel(X);
  if TmFlag == 0
    N = round_away((L + AddLength) / 3);
    TMelt = X(1:N); TWidth = X(N + 1:2 * N); TAmp = X(2 * N + 1:3 * N - 1);
  else
    TMelt = TmSpecified';
    N = round_away((L + AddLength) / 2);
    TWidth = X(1:N); TAmp = X(N + 1:2 * N - 1);
  end
  if N > 1, TAmp(N) = 1 - sum(TAmp); else TAmp(1) = 1; end
  if MaxAnneal > 0, TAnneal = max(min(X(end), MaxAnneal), 0.1); else TAnneal = 0; end
  TWide0 = 0.05;
  P = zeros(M, N);
  for i = 1:N
    P(:, i) = TAmp(i) * (tanh((TWidth(i) / TWide0) * (Tau - TMelt(i))) + 1) / 2;
  end
  Melt = sum(P, 2); MeltOne = 1 - Melt;
  Heavi = double(Tau <= TAnneal); TauTa = Tau - TAnneal; TauTa2 = TauTa .^ 2 .* Heavi;
  Bs = [MeltOne, MeltOne .* Tau, MeltOne .* TauTa2, Melt, Melt .* Tau];
  A = Bs' * Bs; B = Bs' * F;
  if MaxAnneal == 0
    Index = [1 2 4 5]; A = A(Index, Index); B = B(Index);
  end
  if rcond(A) > 1e-07
    LinSolution = A \ B;
    if MaxAnneal == 0, LinSolution = [LinSolution(1:2); 0; LinSolution(3:4)]; end
  else
    LinSolution = zeros(5, 1);
  end
  a = LinSolution;
  Fapprox = (a(1) + a(2) * Tau + a(3) * TauTa2) .* MeltOne + (a(4) + a(5) * Tau) .* Melt;
  Fback = a(2) * MeltOne + a(5) * Melt;
  TmW = SYBRSettings(1) - 2.8 * max(TWidth);
  TAPen = (min(min(TMelt) - TAnneal - 0.02, 0)) ^ 2;
  Penalty = (min(min(TAmp), 0)) ^ 2 + (min(min(TMelt), 0)) ^ 2 + (min(min(TWidth) - 0.5, 0)) ^ 2 + TAPen + ...
            (max(max(TMelt), 1) - 1) ^ 2 + (min(TmW, 0)) ^ 2;
  Residues = F - Fapprox;
  R = 2:M - 1;
  dResidues = Residues(R + 1) - Residues(R - 1);
  Err = (sum(Residues .^ 2) + 15 * sum(dResidues .^ 2)) + 10 * Penalty;
end

function [NumMelts, Results, Keep, TooWide, WarningFlags] = TmValidateResults(Parameter, ScaledResults, Noise, StdFlag, dFluors, dFluorsIn, Tm_ndx)
  N = sum(ScaledResults(1, :) > 0);
  Tm = ScaledResults(1, 1:N);
  Wide = ScaledResults(2, 1:N) + 1.4901161193847656e-08;
  Area = ScaledResults(3, 1:N) + 2.220446049250313e-16;
  High = ScaledResults(4, 1:N) + 2.220446049250313e-16 - min(-dFluors);
  Tm_ndx = round_away(128 * sort(Tm_ndx));
  Normalized_dFluors = -(dFluorsIn - max(dFluorsIn)) / (min(dFluorsIn) - max(dFluorsIn));
  TooWide = 0; WarningFlags = [0 0 0 0];
  index = []; index1 = []; index2 = []; index3 = []; indexTooWide = [];
  if ~isempty(StdFlag) && all(StdFlag(:) == 0)
    index = [find(Area <= 0), find(High <= 0)];
    index1 = [find(Tm < Parameter.MinTmRange), find(Tm > Parameter.MaxTmRange)];
    indexTooWide = find(Wide > Parameter.MaxWidth);
    NotTooWide = find(~(Wide > Parameter.MaxWidth));
    if Noise > Parameter.NoiseThresh
      index2 = [index, NotTooWide(find(Area(NotTooWide) / max(Area(NotTooWide)) < Parameter.MinRelArea))];
    end
    rel = High / max(High);
    if Parameter.SYBR == 0
      index2 = [index2, find(rel < 0.8 * Parameter.MinRelHigh)];
      index2 = [index2, find(High < 1.5 * Noise * max(High))];
      if N > 1 && max(High) > 1.5 * Noise && min(rel) < 2 * Parameter.MinRelHigh
        ShoulderPeaks = find(ScaledResults(5, :) >= 1);
        Peaks = setdiff(1:N, ShoulderPeaks);
        index3 = [index3, ShoulderPeaks(find(rel(ShoulderPeaks) ./ Wide(ShoulderPeaks) < Parameter.HeightWidth & rel(ShoulderPeaks) < 0.7))];
        index3 = [index3, Peaks(find(rel(Peaks) ./ Wide(Peaks) < Parameter.Scale1 * Parameter.HeightWidth & rel(Peaks) < 0.4))];
      elseif N > 1 && min(rel) < 6 * Parameter.MinRelHigh
        index3 = [index3, find(rel ./ Wide < Parameter.Scale2 * Parameter.HeightWidth & rel < 0.6)];
      end
    elseif Parameter.SYBR == 1 && Parameter.Method >= 2
      if N > 1
        R2 = zeros(1, numel(Tm_ndx));
        for j = 1:numel(Tm_ndx)
          wa = max(1, Tm_ndx(j) - 5):min(128, Tm_ndx(j) + 3);
          [p, S] = polyfit(wa, Normalized_dFluors(wa)', 1); na = S.normr;
          wb = max(1, Tm_ndx(j) - 4):min(128, Tm_ndx(j) + 4);
          [p, S] = polyfit(wb, Normalized_dFluors(wb)', 1); nb = S.normr;
          R2(j) = min(na, nb);
        end
        index2 = [index2, find(R2 < Parameter.LinFitFilter)];
      end
      if N > Parameter.Method
        index2 = [index2, find(High == min(High))];
      end
      index2 = [index2, find(rel < Parameter.MinRelHigh)];
      ShoulderPeaks = find(ScaledResults(5, :) >= 1);
      if N > 1
        index2 = [index2, ShoulderPeaks(find(rel(ShoulderPeaks) < Parameter.MinRelHigh2))];
      end
      hcs = Parameter.HighCutoffScale;
      if N > 1 && min(rel) < hcs * Parameter.MinRelHigh
        Peaks = setdiff(1:N, ShoulderPeaks);
        lim = hcs * Parameter.MinRelHigh;
        index3 = [index3, ShoulderPeaks(find(rel(ShoulderPeaks) ./ Wide(ShoulderPeaks) < Parameter.HeightWidth & rel(ShoulderPeaks) < lim))];
        index3 = [index3, Peaks(find(rel(Peaks) ./ Wide(Peaks) < Parameter.Scale * Parameter.HeightWidth & rel(Peaks) < lim))];
      elseif N > 1 && min(rel) < (hcs + 4) * Parameter.MinRelHigh && Noise > 0.01
        lim = (hcs + 4) * Parameter.MinRelHigh;
        index3 = [index3, find(rel ./ Wide < Parameter.Scale2 * Parameter.HeightWidth & rel < lim)];
      end
    else
      index3 = [index3, find(rel < Parameter.MinRelHigh & rel ./ Wide < Parameter.HeightWidth)];
    end
  end
  WarningFlags = double([~isempty(index1), ~isempty(index2), ~isempty(index3), ~isempty(indexTooWide)]);
  index = unique([index(:); index1(:); index2(:); index3(:)])';
  if ~isempty(indexTooWide) && ~all(ismember(indexTooWide, index))
    TooWide = unique(setdiff(indexTooWide, index));
  end
  Keep = setdiff(1:N, index);
  NumMelts = numel(Keep);
  Results = zeros(5, 6);
  Results(:, 1:NumMelts) = ScaledResults(:, Keep);
end

function d = D(F, dT)
  M = size(F, 1);
  d = zeros(size(F));
  d(2:M - 1, :) = (F(3:M, :) - F(1:M - 2, :)) / (2 * dT);
  d(1, :) = d(2, :); d(M, :) = d(M - 1, :);
end

function [Fluors, dFluors, Weight] = AdjustMelts(Temps, FluorsIn, dFluorsIn, Grouped, Chemistry)
  Fluors = FluorsIn; dFluors = dFluorsIn; M = size(Fluors, 1); dT = Temps(2) - Temps(1);
  SmoothSwitch2 = 1;
  sybr = strcmpi(Chemistry, 'SYBR');
  try
    if sybr
      for i = 1:numel(Grouped)
        g = Grouped(i);
        dd = D(dFluors(:, g), dT);
        One_ndx = ceil(1 / dT); Flag = 1; ndx_old = 1; Search_ndx = 1;
        while Flag == 1 && Search_ndx < 30
          Search_ndx = Search_ndx + One_ndx;
          [~, ndx] = max(-dd(1:Search_ndx));
          if ndx == ndx_old, Flag = 0; Peak_ndx(i) = ndx; else ndx_old = ndx; end
        end
      end
      RealStart = 2 * Peak_ndx + 2;
    else
      RealStart = 1;
    end
    if isempty(Grouped), error('no sample'); end
    r0 = max(RealStart);
    if sybr
      [~, MinPeak, MinZero] = TempOffsetLow2(Temps(r0:end), Fluors(r0:end, Grouped), dFluors(r0:end, Grouped), 2);
      [~, MaxPeak, MaxZero] = TempOffsetHigh2(Temps, Fluors(:, Grouped), dFluors(:, Grouped), 0);
    else
      [~, MaxPeak, MaxZero] = TempOffsetHigh2(Temps, Fluors(:, Grouped), dFluors(:, Grouped), 1);
      [~, MinPeak, MinZero] = TempOffsetLow2(Temps(r0:end), Fluors(r0:end, Grouped), dFluors(r0:end, Grouped), 1);
    end
    wght = 0.5;
    TempRange = Temps(M) - (Temps(128) - (wght * MaxPeak + (1 - wght) * Temps(128)));
    [~, k] = min(abs(Temps - TempRange));
    TRange = min(floor(length(Temps) - 1 / dT), k) - 1;
    Tstart = find(Temps >= MinZero, 1);
    Tstop = find(Temps <= MinPeak, 1, 'last') + 1;
    Tstop2 = find(Temps >= MaxPeak, 1) + 1;
    Tstart2 = min(TRange, find(Temps >= MaxZero, 1)) + 4;
    if (Tstart2 - Tstop2) < 0.5 * (Tstop - Tstart) || M - Tstop2 < M / 7 || sybr, SmoothSwitch2 = 0; end
    dIn = dFluors;
    for i = 1:numel(Grouped)
      g = Grouped(i);
      if sybr
        backrangemin = 200;
        FluorsN = (Fluors(:, g) - min(Fluors(:, g))) / (max(Fluors(:, g)) - min(Fluors(:, g)));
        dFluorsN = D(FluorsN, dT);
        for q = RealStart(1) + 4:Tstop - 8
          w = q - 3:q + 3;
          backratio = FluorsN(w) ./ dFluorsN(w);
          backrange = max(backratio) - min(backratio);
          if abs(backrange) < backrangemin && abs(backrange) > 0.2
            Tstart = q; backrangemin = abs(backrange);
          end
        end
        [~, p] = min(Fluors(Tstop2:M, g)); Tstart2 = p + Tstop2 - 1;
        holder(i) = Tstart + 3;
        TrunkFluors = Fluors(Tstart:Tstart2, g); TrunkTemps = Temps(Tstart:Tstart2); Q = numel(TrunkFluors);
        P1 = (TrunkFluors(3) - TrunkFluors(1)) / (TrunkTemps(3) - TrunkTemps(1));
        P2 = (TrunkFluors(Q) - TrunkFluors(Q - 2)) / (TrunkTemps(3) - TrunkTemps(1));
        if P1 == 0 || ~(P2 / P1 > 0), error('no exponential'); end
        a = log(P2 / P1) / (TrunkTemps(Q - 1) - TrunkTemps(2)); c = P1 / a;
        b = c * exp(a * (TrunkTemps - TrunkTemps(2)));
        NormalizedFluors = TrunkFluors + b(Q - 1) - b;
        Fluors(Tstart + 1:Tstart2 - 1, g) = NormalizedFluors(2:Q - 1);
        Fluors(1:Tstart, g) = Fluors(Tstart + 1, g);
        Fluors(Tstart2:M, g) = Fluors(Tstart2 - 1, g);
        Fluors(:, g) = Fluors(:, g) - Fluors(Tstart2, g);
      else
        [~, Ta] = max(Fluors(Tstart:Tstop, g)); Ta = Ta + Tstart - 1;
        holder(i) = Ta + 3;
        slope = (Fluors(holder(i), g) - Fluors(Ta, g)) / (Temps(holder(i)) - Temps(Ta));
        if slope > 0, slope = 0; end
        if ~isnan(slope)
          Fluors(1:holder(i), g) = slope * (Temps(1:holder(i)) - Temps(holder(i))) + Fluors(holder(i), g);
        end
      end
      if SmoothSwitch2
        [minval, p] = min(-dIn(Tstop2:Tstart2, g));
        TstartUnique(i) = p + Tstop2 - 2; slope2 = -minval;
        if slope2 > 0
          slope2 = 0;
          TstartUnique(i) = min(TstartUnique(i), find(-dIn(Tstop2:Tstart2, g) < 0, 1) + Tstop2 - 1);
        end
        if ~isnan(slope2)
          r = TstartUnique(i):M;
          Fluors(r, g) = slope2 * (Temps(r) - Temps(TstartUnique(i))) + Fluors(TstartUnique(i), g);
        end
      end
    end
    dFluors(:, Grouped) = D(Fluors(:, Grouped), dT);
    Weight = ones(M, 1);
    Weight(1:max(10, Tstart - 5)) = 0;
    if sybr, E = length(Temps) - 2; else E = length(Temps) - 10; end
    Weight(min(E, Tstart2 + 5):M) = 0;
    Window_min = 8; Window_max = max(abs(round_away((Tstop - Tstart) / 3)), 15);
    for i = 1:numel(Grouped)
      g = Grouped(i);
      T1 = max(2, holder(i) - 6); T2 = T1 + Window_min - 1; T2M = T1 + Window_max - 1; sf = 1;
      while sf == 1 && T2 <= T2M
        delta = Temps(T2) - Temps(T1);
        if dFluors(T2, g) > (3 * (Fluors(T2, g) - Fluors(T1, g)) - 2 * dFluors(T1, g) * delta) / delta, sf = 0; else T2 = T2 + 1; end
      end
      if sf == 0
        gamma = Fluors(T1, g); beta = Fluors(T2, g); m = dFluors(T2, g); a = dFluors(T1, g) * delta;
        b = 3 * (beta - gamma) - 2 * a - m * delta; c = m * delta + a - 2 * (beta - gamma);
        s = (Temps(T1:T2) - Temps(T1)) / delta;
        Fluors(T1:T2, g) = gamma + a * s + b * s .^ 2 + c * s .^ 3;
      end
    end
    if SmoothSwitch2
      Window_max = max(abs(round_away((Tstart2 - Tstop2) / 3)), 15);
      for i = 1:numel(Grouped)
        g = Grouped(i);
        T2 = min(127, TstartUnique(i) + 6); T1 = T2 - Window_min; T1M = T2 - Window_max + 1; sf = 1;
        while sf == 1 && T1 >= T1M
          delta = Temps(T1) - Temps(T2);
          if dFluors(T1, g) > (3 * (Fluors(T1, g) - Fluors(T2, g)) - 2 * (dFluors(T2, g) * delta)) / delta, sf = 0; else T1 = T1 - 1; end
        end
        if sf == 0
          gamma = Fluors(T2, g); beta = Fluors(T1, g); m = dFluors(T1, g); a = delta * dFluors(T2, g);
          b = 3 * (beta - gamma) - 2 * a - m * delta; c = m * delta + a - 2 * (beta - gamma);
          s = (Temps(T1:T2) - Temps(T2)) / delta;
          Fluors(T1:T2, g) = gamma + a * s + b * s .^ 2 + c * s .^ 3;
        end
      end
    end
    dFluors(:, Grouped) = D(Fluors(:, Grouped), dT);
  catch
    Fluors = FluorsIn; dFluors = dFluorsIn; Weight = ones(size(FluorsIn, 1), 1);
  end
end

function [Dist, Score] = PairScorer(Fluors, Temps, TSet, ScoreFactor)
  [M, K] = size(Fluors);
  Range = max(1, min(TSet)):min(M, max(TSet));
  n = numel(Range);
  Dist = zeros(K);
  for i = 1:K
    for j = i + 1:K
      Dist(i, j) = sqrt(sum((Fluors(Range, i) - Fluors(Range, j)) .^ 2));
    end
  end
  Dist = (Dist + Dist') * 128 / n;
  Score = exp(-(ScoreFactor * Dist) .^ 2);
end

function [SampleInfoOut, NGroups, StdSet, ErrMsg] = TmGrouping(Temps, FlorsIn, NoiseIn, Call, TempRange, ScoreFactor)
  S = size(FlorsIn, 2);
  SampleInfoOut = zeros(S, 3); StdSet = []; NGroups = 0; ErrMsg = '';
  NonNegs = find(Call ~= 1);
  Flors = FlorsIn(:, NonNegs); Noise = NoiseIn(NonNegs); K = numel(NonNegs);
  SampleInfo = zeros(K, 3);
  MaxGroups = min(K, 12);
  M = numel(Temps); dT = Temps(2) - Temps(1);
  if min(TempRange) > 0
    [~, i] = min(abs(Temps - TempRange(1))); TR(1) = max(ceil(1 / dT), i) + 1;
    [~, j] = min(abs(Temps - TempRange(2))); TR(2) = min(floor(M - 1 / dT), j) - 1;
  else
    TR = [10, size(FlorsIn, 1) - 10];
  end
  for k = 1:K
    Flors(:, k) = (Flors(:, k) - min(Flors(:, k))) / (2.220446049250313e-16 + max(Flors(:, k)) - min(Flors(:, k)));
  end
  [~, W] = PairScorer(Flors, Temps, (TR(1):TR(2))', ScoreFactor);
  NoiseMax = max(Noise); j = 0;
  while true
    j = j + 1;
    [~, s] = min(Noise); StdSet(j) = s;
    G = find(W(:, s) >= 0.7);
    SampleInfo(G, 1) = j; SampleInfo(G, 2) = W(G, s);
    W(:, G) = 0; W(G, :) = 0; Noise(G) = 10 * NoiseMax;
    if ~any(SampleInfo(:, 1) == 0) || j >= MaxGroups, break; end
  end
  SampleInfoOut(NonNegs, :) = SampleInfo;
  StdSet = NonNegs(StdSet);
  NGroups = numel(StdSet);
end

function r = curve(T, tms, widths, shares, seed, noise, sybr)
  rand('seed', seed); randn('seed', seed);
  melt = zeros(size(T));
  for k = 1:numel(tms)
    melt = melt + shares(k) * (1 + tanh((T - tms(k)) / widths(k))) / 2;
  end
  upper = 1.0 - 0.004 * (T - T(1)); lower = 0.05 - 0.001 * (T - T(1));
  r = upper .* (1 - melt) + lower .* melt + noise * sin(7 * T + seed);
  if sybr, r = r + 0.3 * exp(-(T - T(1)) / 4.0); end
end

function p = preset(name, T)
  lo = min(T); hi = max(T);
  p.StartFit = 1; p.SYBRSettings = [10 1];
  switch name
    case 'N2'
      p.MaxWidth = 9; p.MinRelHigh = 0.1; p.MinRelArea = 0.05; p.MinTmRange = lo + 5; p.MaxTmRange = hi - 3;
      p.Cutoff = 3; p.Cutoff2 = 1.5; p.Cutoff3 = 3; p.Method = 2; p.SYBR = 0; p.HeightWidth = 0.1; p.Scale1 = 0.5;
      p.Scale2 = 0.2; p.FitThreshold = 0.00045; p.Stop = 2; p.NoiseThresh = 0.02;
    case 'S2'
      p.MaxWidth = 9; p.MinRelHigh = 0.04; p.MinRelHigh2 = 0.1; p.MinRelArea = 0.04; p.MinTmRange = lo + 3;
      p.MaxTmRange = hi - 1; p.Cutoff = 2; p.Cutoff2 = 2; p.Cutoff3 = 2; p.Method = 2; p.SYBR = 1;
      p.HeightWidth = 0.08; p.Scale = 0.4; p.Scale2 = 0.3; p.FitThreshold = 0.0004; p.Stop = 3; p.NoiseThresh = 0.02;
      p.HighCutoffScale = 4; p.LinFitFilter = 0.01;
    case 'S6'
      p.MaxWidth = 9; p.MinRelHigh = 0.028; p.MinRelHigh2 = 0.1; p.MinRelArea = 0.05; p.MinTmRange = lo + 5;
      p.MaxTmRange = hi - 0.5; p.Cutoff = 1.5; p.Cutoff2 = 1.5; p.Cutoff3 = 2; p.Method = 6; p.SYBR = 1;
      p.HeightWidth = 0.08; p.Scale = 0.4; p.Scale2 = 0.35; p.FitThreshold = 0.00018; p.Stop = 6; p.NoiseThresh = 0.015;
      p.HighCutoffScale = 6; p.LinFitFilter = 0.01;
    case 'G2'
      p.MaxWidth = 0; p.MinRelHigh = 0; p.MinRelArea = 0; p.MinTmRange = lo + 5; p.MaxTmRange = hi - 3;
      p.Cutoff = 0; p.Cutoff2 = 0; p.Cutoff3 = 3; p.Method = 2; p.SYBR = 0; p.HeightWidth = 0; p.Scale1 = 0;
      p.Scale2 = 0; p.FitThreshold = 0.00045; p.Stop = 2; p.NoiseThresh = 0.02;
    case 'X'
      p.MaxWidth = 9; p.MinRelHigh = 0.1; p.MinRelArea = 0.05; p.MinTmRange = lo + 5; p.MaxTmRange = hi - 3;
      p.Method = 1; p.SYBR = 1; p.HeightWidth = 0.1; p.NoiseThresh = 0.02;
  end
end

f = fopen('peakanalysis_reference.txt', 'w');
T = linspace(60, 95, 128)';
dT = T(2) - T(1);

% ---- objective
global F Tau MaxAnneal TmFlag TmSpecified SYBRSettings Fapprox Fback
Tau = (T - 60) / 35;
F = curve(T, [72 84], [1 1.2], [0.45 0.55], 3, 0.002, 0);
SYBRSettings = [10 1];
put(f, 'obj_F', F); put(f, 'obj_Tau', Tau);
cases = {
  {'free2', [0.33 0.7 0.6 0.7 0.45], 0, 0, []},
  {'anneal', [0.33 0.7 0.6 0.7 0.45 0.2], 0.3, 0, []},
  {'fixed', [0.6 0.7 0.45], 0, 1, [0.34 0.69]},
  {'penalty', [-0.1 1.2 0.4 4.2 1.3], 0, 0, []},
  {'singular', [5 6 0.6 0.7 0.45], 0, 0, []},
  {'one', [0.5 0.8], 0, 0, []}};
for c = 1:numel(cases)
  k = cases{c};
  MaxAnneal = k{3}; TmFlag = k{4}; TmSpecified = k{5};
  Err = FitObjectiveFunction(k{2}, []);
  put(f, ['obj_' k{1} '_X'], k{2}); put(f, ['obj_' k{1} '_MaxAnneal'], MaxAnneal);
  put(f, ['obj_' k{1} '_TmFlag'], TmFlag); put(f, ['obj_' k{1} '_TmSpecified'], TmSpecified);
  put(f, ['obj_' k{1} '_Err'], Err); put(f, ['obj_' k{1} '_Fapprox'], Fapprox); put(f, ['obj_' k{1} '_Fback'], Fback);
end

% ---- validation: results blocks (Tm, width, area, height, shoulder) against the presets
dF = -(0.1 * exp(-((T - 72) / 1.5) .^ 2) + 0.08 * exp(-((T - 84) / 1.5) .^ 2) + 0.004 * exp(-((T - 78) / 0.8) .^ 2));
dF2 = -(0.1 * exp(-((T - 72) / 1.5) .^ 2) + 0.07 * exp(-((T - 75) / 1.2) .^ 2) + 0.01 * (T - 60) / 35);
put(f, 'val_dF', dF); put(f, 'val_dF2', dF2);
blocks = {
  [72 84 78 0 0 0; 2 2 1.2 0 0 0; 0.3 0.25 0.004 0 0 0; 0.1 0.08 0.004 0 0 0; 0 0 1 0 0 0],
  [63 72 84 93.5 0 0; 2 2 2 10 0 0; 0.3 0.25 0.01 0.2 0 0; 0.1 0.08 0.005 0.05 0 0; 0 0 0 0 0 0],
  [72 75 84 0 0 0; 2 3 2 0 0 0; 0.3 0.05 0.25 0 0 0; 0.1 0.012 0.08 0 0 0; 0 1 0 0 0 0],
  [72 75 0 0 0 0; 2 2.5 0 0 0 0; 0.3 0.2 0 0 0 0; 0.1 0.07 0 0 0 0; 0 2 0 0 0 0],
  [72 84 88 0 0 0; 2 2 2 0 0 0; 0.3 0.25 0.25 0 0 0; 0.1 0.08 0.08 0 0 0; 0 0 0 0 0 0],
  [72 84 0 0 0 0; 12 2 0 0 0 0; 0.3 -0.1 0 0 0 0; 0.1 0.08 0 0 0 0; 0 0 0 0 0 0]};
presets = {'N2', 'S2', 'S6', 'G2', 'X'};
noises = [0.001 0.03];
for b = 1:numel(blocks)
  put(f, sprintf('val_block%d', b), blocks{b});
  for q = 1:numel(presets)
    P = preset(presets{q}, T);
    for nz = 1:2
      for d = 1:2
        if d == 1, dd = dF; else dd = dF2; end
        for sf = 0:1
          tm = (blocks{b}(1, blocks{b}(1, :) > 0) - 60) / 35;
          [n, R, K, TW, W] = TmValidateResults(P, blocks{b}, noises(nz), sf, dd, dd, tm);
          put(f, sprintf('val_%d_%s_%d_%d_%d', b, presets{q}, nz, d, sf), [n, R(:)', numel(K), K, numel(TW), TW, W]);
        end
      end
    end
  end
end

% ---- preparation: three curves of one group and one alone, both chemistries
for chem = {'Normal', 'SYBR'}
  sy = strcmp(chem{1}, 'SYBR');
  C = [curve(T, 78, 1.0, 1, 1, 0.001, sy), curve(T, 79, 1.1, 1, 2, 0.001, sy), curve(T, [72 84], [1 1], [0.5 0.5], 3, 0.001, sy), curve(T, 80, 0.9, 1, 4, 0.001, sy)];
  Dd = D(C, dT);
  put(f, ['adj_' chem{1} '_F'], C); put(f, ['adj_' chem{1} '_D'], Dd);
  [Fo, Do, Wo] = AdjustMelts(T, C, Dd, [1 2 3], chem{1});
  put(f, ['adj_' chem{1} '_group_F'], Fo); put(f, ['adj_' chem{1} '_group_D'], Do); put(f, ['adj_' chem{1} '_group_W'], Wo);
  [Fo, Do, Wo] = AdjustMelts(T, C(:, 4), Dd(:, 4), 1, chem{1});
  put(f, ['adj_' chem{1} '_one_F'], Fo); put(f, ['adj_' chem{1} '_one_D'], Do); put(f, ['adj_' chem{1} '_one_W'], Wo);
end

% ---- pair scorer and grouping
A = zeros(128, 2); A(:, 2) = 0.01;
[Dm, Sm] = PairScorer(A, T, (40:89)', 3);
put(f, 'pair_worked_D', Dm); put(f, 'pair_worked_S', Sm);
C = zeros(128, 14);
for k = 1:14
  C(:, k) = curve(T, 62 + 2.2 * k, 0.5 + 0.05 * k, 1, k, 0.0005, 0);
end
Cs = C; Cs(:, 3) = 2 * C(:, 3) + 5; % a scaled copy
noise = 0.001 * (1:14); noise(5) = 0.0001;
call = zeros(1, 14); call(7) = 1;
put(f, 'grp_F', C); put(f, 'grp_noise', noise); put(f, 'grp_call', call);
[Dm, Sm] = PairScorer(C, T, [20 100], 3);
put(f, 'pair_grp_D', Dm); put(f, 'pair_grp_S', Sm);
[Si, Ng, Ss, Em] = TmGrouping(T, C, noise, zeros(1, 14), [0 0], 3);
put(f, 'grp14_info', Si); put(f, 'grp14_std', Ss);
[Si, Ng, Ss, Em] = TmGrouping(T, C, noise, call, [70 88], 3);
put(f, 'grpband_info', Si); put(f, 'grpband_std', Ss);
Sim = [C(:, [4 4 4 9 9]), curve(T, 80, 3, 1, 20, 0.0005, 0)];
Sim(:, 2) = Sim(:, 2) + 0.002 * sin(T); Sim(:, 5) = 3 * Sim(:, 5);
put(f, 'grpsim_F', Sim);
[Si, Ng, Ss, Em] = TmGrouping(T, Sim, [0.003 0.001 0.002 0.004 0.002 0.001], [0 0 2 0 0 1], [0 0], 3);
put(f, 'grpsim_info', Si); put(f, 'grpsim_std', Ss);
fclose(f);
