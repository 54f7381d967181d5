% Reference values of the melt-genotyping entry (presets 3, 20 and 25, with and without standards, automatic and
% given windows; no Tm split) and of the scanning entry with its grouping, presets and standard results, written by
% GNU Octave with the splines package (run by hand from this folder:  octave --no-gui --quiet
% make_meltentries_reference.m  and commit meltentries_reference.txt). The routines are transcribed below from their
% descriptions (the helpers as in make_scanning_reference.m and make_clustering_reference.m; the pair scorers
% transcribed); the inputs are made here and written with the results, so the tests read both. Each line: name,
% number of dimensions, sizes, values; texts as character codes.
1;
pkg load splines

function put(f, name, x)
  x = double(x);
  d = size(x);
  fprintf(f, '%s %d', name, numel(d));
  fprintf(f, ' %d', d);
  fprintf(f, ' %.17g', x(:));
  fprintf(f, '\n');
end

function OutCall = SNRNegativeFilter(Flors, Noise, InCall)
  K = size(Flors, 2);
  SNR_Min = 4.5; SNR_Jump = 1.0;
  SNR_Noise = Noise ./ (max(Flors) - min(Flors) + 2.220446049250313e-15)';
  if K < 3
    Grp_Min = SNR_Min;
  else
    Noise_Sort = sort(SNR_Noise);
    Noise_Diff = Noise_Sort(2:end) - Noise_Sort(1:end-1);
    GrpSep_ndx = find(Noise_Diff > SNR_Jump);
    if ~isempty(GrpSep_ndx)
      MMin = min(GrpSep_ndx);
      Grp_Min = (Noise_Sort(MMin) + Noise_Sort(MMin + 1)) / 2;
    else
      Grp_Min = SNR_Min;
    end
  end
  SNR_Threshold = min(SNR_Min, Grp_Min);
  NegNdx = find(SNR_Noise >= SNR_Threshold);
  OutCall = InCall;
  if ~isempty(NegNdx)
    OutCall(NegNdx) = -1;
  end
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

function [SmoothedTemps, SmoothedFlors, SmoothedDFlors, MeltNoise] = MeltSmoother(temps, flors)
  NumPoints = 128; SmoothParam = 0.2;
  [M, K] = size(flors);
  [Mt, Kt] = size(temps);
  if Kt == 1, temps = temps * ones(1, K); end
  temps(temps <= 0) = NaN;
  Tmin = max(min(temps)) + 0.1;
  Tmax = min(max(temps)) - 0.1;
  dT = (Tmax - Tmin) / (NumPoints - 1);
  SmoothedTemps = (Tmin + (0:NumPoints - 1) * dT)';
  Shift = repmat(min(flors), M, 1);
  Scale = repmat(max(flors), M, 1) - Shift;
  ShiftFlors = (flors - Shift) ./ (Scale + 2.220446049250313e-16);
  SmoothedFlors = zeros(NumPoints, K); MeltNoise = zeros(K, 1);
  for k = 1:K
    if numel(unique(temps(:, k))) < numel(temps(:, k))
      [TEMPS, last] = unique(temps(:, k), 'last');
      FLORS = flors(last, k); SHIFTFLORS = ShiftFlors(last, k);
    else
      [TEMPS, order] = sort(temps(:, k));
      FLORS = flors(order, k); SHIFTFLORS = ShiftFlors(order, k);
    end
    if max(FLORS) == min(FLORS)
      SmoothedFlors(:, k) = FLORS(1); MeltNoise(k) = 0;
      continue;
    end
    SmoothedFlors(:, k) = csaps(TEMPS, FLORS, 1 - SmoothParam, SmoothedTemps, ones(size(FLORS)));
    ResampleShiftFlors = csaps(TEMPS, SHIFTFLORS, 1 - SmoothParam, temps(:, k));
    MeltNoise(k) = 128 * norm(ResampleShiftFlors - ShiftFlors(:, k)) / NumPoints;
  end
  R = 2:NumPoints - 1;
  SmoothedDFlors = zeros(NumPoints, K);
  SmoothedDFlors(R, :) = SmoothedFlors(R + 1, :) - SmoothedFlors(R - 1, :);
  SmoothedDFlors(1, :) = SmoothedDFlors(2, :);
  SmoothedDFlors(NumPoints, :) = SmoothedDFlors(NumPoints - 1, :);
  SmoothedDFlors = SmoothedDFlors / (2 * dT);
end


function v = trunc4(x)
  v = floor(x * 10000) / 10000;
end

function SampleInfo = ScoreCurves2(StdSet, PositionScoreMatrix, NegScore, ScoreThreshold, ResThreshold)
  NumGroups = numel(StdSet);
  Score = PositionScoreMatrix(:, StdSet);
  [SampleScore, Group] = max(Score, [], 2);
  if NumGroups == 1
    Resolution = SampleScore;
  else
    S2 = Score;
    for i = 1:size(S2, 1)
      S2(i, Group(i)) = 0;
    end
    Resolution = SampleScore - max(S2, [], 2);
  end
  SampleScore = trunc4(SampleScore);
  Resolution = trunc4(Resolution);
  Group(SampleScore < ScoreThreshold) = 0;
  Group(Resolution < ResThreshold) = 0;
  SampleInfo = [Group, SampleScore, Resolution, Score];
end

function [NegDist, NegScore] = ScoreNeg2(TSet, Flors, ScoreFactor)
  [M, K] = size(Flors);
  Tau = TSet(:) / max(TSet);
  NegDist = zeros(1, K);
  for k = 1:K
    w = Flors(TSet, k);
    p = polyfit(Tau, w, 2);
    Approx = polyval(p, Tau);
    NegDist(k) = 128 * norm(w - Approx) / M;
  end
  NegScore = exp(-(ScoreFactor * NegDist).^2);
end

function MaxShift = ComputeMaxShift2(TShift, dT, TSet, M)
  MaxShift = ceil(TShift / dT);
  if TSet(1) - MaxShift < 1, MaxShift = TSet(1) - 1; end
  if TSet(end) + MaxShift > M, MaxShift = M - TSet(end); end
end

function [GroupSet, OutlierSet] = FindOutliers2(P, ScoreThreshold, ResolutionThreshold)
  K = size(P, 2);
  R = P - eye(K);
  MaxScore = max(R);
  OutlierSet = find(MaxScore < ScoreThreshold);
  MinScore = min(1 - R(:, OutlierSet));
  OutlierSet = OutlierSet(MinScore > ResolutionThreshold);
  GroupSet = setdiff(1:K, OutlierSet);
end

function SortedIndex = SortClusters2(Index)
  MaxIndex = max(Index);
  SetLength = zeros(1, MaxIndex);
  for c = 1:MaxIndex, SetLength(c) = sum(Index == c); end
  List = zeros(1, MaxIndex);
  for k = 1:MaxIndex
    [m, c] = max(SetLength);
    if m > 0, List(c) = k; SetLength(c) = 0; end
  end
  SortedIndex = reshape(List(Index), size(Index));
end

function v = largest_not_one(S)
  e = S(S ~= 1);
  if isempty(e), v = []; else v = max(e); end
end

function [StdSet, MaxSimilarity] = ChooseStds2(Clusters, NumClusters, D, S, ScoreThreshold, ~)
  M = size(S, 1);
  StdSet = zeros(NumClusters, 1);
  for k = 1:NumClusters
    JSet = find(Clusters == k);
    if numel(JSet) == 1
      StdSet(k) = JSet;
    else
      sums = sum(D(JSet, JSet), 2);
      pos = find(sums > 0);
      if isempty(pos)
        StdSet(k) = JSet(1);
      else
        [~, i] = min(sums(pos));
        StdSet(k) = JSet(pos(i));
      end
    end
  end
  StdScore = S(StdSet, StdSet);
  if numel(StdSet) == 1, MaxSimilarity = 0; else MaxSimilarity = largest_not_one(StdScore); end
  if ~isempty(MaxSimilarity) && MaxSimilarity > ScoreThreshold
    StdIndex = 0;
    while true
      StdIndex = StdIndex + 1;
      Score = double(S(:, StdSet) > ScoreThreshold);
      NumGroupedSamples = sum(Score, 1);
      [~, SortOrder] = sort(-NumGroupedSamples);
      StdsInBall = find(StdScore(:, SortOrder(StdIndex)) > ScoreThreshold);
      if numel(StdsInBall) > 1
        StdSet(StdsInBall(2:end)) = [];
        StdScore = S(StdSet, StdSet);
        NumClusters = numel(StdSet);
      end
      if StdIndex >= NumClusters, break; end
    end
    StdScore = S(StdSet, StdSet);
    MaxSimilarity = largest_not_one(StdScore);
  end
end

function v = ExtractDistVec2(D)
  m = size(D, 1);
  N = m * (m - 1) / 2;
  I = ones(1, N);
  I(1) = 2;
  at = 1;
  for s = 3:m
    at = at + (m - s + 2);
    I(at) = s;
  end
  v = D(cumsum(I));
end

function [Dist, Score] = PairScorer(TSet, Fluors, MaxShift, ScoreFactor)
  TSet = fix(TSet(:));
  s = max(0, fix(MaxShift));
  n = size(Fluors, 2);
  L = numel(TSet);
  Dist = zeros(n);
  for j = 1:n
    for i = 1:n
      if i == j, continue; end
      y = Fluors(TSet, j);
      best = Inf;
      for sh = -s:s
        x = Fluors(TSet + sh, i);
        den = L * sum(x .^ 2) - sum(x) ^ 2;
        if den == 0
          a = 1; b = 0;
        else
          a = (L * sum(x .* y) - sum(x) * sum(y)) / den;
          b = (sum(y) - a * sum(x)) / L;
        end
        d = 128 * sqrt(sum((y - a * x - b) .^ 2)) / L;
        best = min(best, d);
      end
      Dist(i, j) = best;
    end
  end
  Dist = max(Dist, Dist');
  Score = exp(-(ScoreFactor * Dist) .^ 2);
end

% Single linkage by the minimum spanning tree (pairs in condensed order, ties by that order).
function Z = linkage_single(y)
  N = numel(y);
  m = round((1 + sqrt(1 + 8 * N)) / 2);
  P = zeros(N, 2); k = 0;
  for i = 1:m-1
    for j = i+1:m
      k = k + 1; P(k, :) = [i j];
    end
  end
  [~, order] = sort(y);
  parent = 1:m; label = 1:m;
  Z = zeros(m - 1, 3); r = 0;
  for e = order(:)'
    if r == m - 1, break; end
    a = P(e, 1); while parent(a) ~= a, a = parent(a); end
    b = P(e, 2); while parent(b) ~= b, b = parent(b); end
    if a == b, continue; end
    r = r + 1;
    Z(r, :) = [min(label(a), label(b)), max(label(a), label(b)), y(e)];
    parent(b) = a; label(a) = m + r;
  end
end

function T = cluster_maxclust(Z, n)
  m = size(Z, 1) + 1;
  n = max(1, min(n, m));
  parent = 1:2*m;
  for r = 1:m-n
    for c = 1:2
      a = Z(r, c); while parent(a) ~= a, a = parent(a); end
      parent(a) = m + r;
    end
  end
  T = zeros(m, 1); number = zeros(1, 2*m); next = 0;
  for i = 1:m
    a = i; while parent(a) ~= a, a = parent(a); end
    if number(a) == 0, next = next + 1; number(a) = next; end
    T(i) = number(a);
  end
end

function [SFlors, SavePositionScoreMatrix, NegScore, StdSet] = GroupCurves2(T, Flors, TRange, TShift, ...
    ScoreThreshold, ResThreshold, MinGroups, MaxInGroups, ScoreFactor)
  [M, K] = size(Flors);
  MaxGroups = min(MaxInGroups, K);
  TSet = (TRange(1):TRange(2))';
  [~, NegScore] = ScoreNeg2(TSet, Flors, ScoreFactor);
  MaxShift = ComputeMaxShift2(TShift, T(2) - T(1), TSet, M);
  [D, S] = PairScorer(TSet, Flors, MaxShift, ScoreFactor);
  SavePositionScoreMatrix = S;
  [GroupSet, OutlierSet] = FindOutliers2(S, ScoreThreshold, ResThreshold);
  PD = D(GroupSet, GroupSet); PS = S(GroupSet, GroupSet);
  K = numel(GroupSet);
  MaxGroups = min(MaxGroups, K);
  if K == 2
    if PS(1, 2) > ScoreThreshold, StdSet = GroupSet(1); else StdSet = GroupSet(1:2); end
  elseif K == 1
    StdSet = GroupSet;
  elseif K == 0
    StdSet = [];
  else
    Z = linkage_single(ExtractDistVec2(PD));
    NumGroups = max(MinGroups - 1, 0); GroupSuccess = 0;
    Keepers = zeros(MaxGroups); TotalUnknowns = [];
    while true
      NumGroups = NumGroups + 1; NumCluster = NumGroups; found = false;
      while true
        if NumGroups > 1, C = cluster_maxclust(Z, NumCluster); else C = ones(K, 1); end
        C = SortClusters2(C);
        [Std, MaxSim] = ChooseStds2(C, NumCluster, PD, PS, ScoreThreshold, ResThreshold);
        if numel(Std) == NumGroups
          Keepers(1:NumGroups, NumGroups) = Std; found = true; break;
        end
        NumCluster = NumCluster + 1;
        if NumCluster > K, break; end
      end
      if ~found
        GroupSuccess = 0; TotalUnknowns(NumGroups:MaxGroups) = K; break;
      end
      if ~isempty(MaxSim) && MaxSim > ScoreThreshold
        Unknown = K;
      else
        SI = ScoreCurves2(Std, PS, NegScore, ScoreThreshold, ResThreshold);
        Unknown = sum(SI(:, 1) == 0);
      end
      TotalUnknowns(NumGroups) = Unknown;
      if Unknown == 0, GroupSuccess = 1; break; end
      if NumGroups == MaxGroups, GroupSuccess = (MinGroups == MaxGroups); break; end
    end
    if GroupSuccess == 0
      [~, BestSet] = min(TotalUnknowns);
      Std = Keepers(1:BestSet, BestSet);
    end
    StdSet = GroupSet(Std);
  end
  StdSet = [StdSet(:)', fliplr(OutlierSet)];
  StdSet = StdSet(1:min(end, MaxInGroups));
  SFlors = Flors(:, StdSet);
end

function [Dist, Score] = ScanPairScorer(Fluors, Temps, TSet, ScoreFactor)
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


% ---- Standards analysis: the spline through the raw curves (scanning), or through the smoothed ones (genotyping).
function SFluors = AnalyzeStandards(StdTemps, StdFluors, Temps)
  Q = size(StdFluors, 2);
  SFluors = zeros(numel(Temps), Q);
  for i = 1:Q
    SFluors(:, i) = interp1(StdTemps(:, i), StdFluors(:, i), Temps(:), 'spline');
  end
end

function [SFluors, StdMeltNoise] = AnalyzeStandards2(StdTemps, StdFluors, Temps)
  Q = size(StdFluors, 2);
  [ST, SF, ~, StdMeltNoise] = MeltSmoother(StdTemps(:) * ones(1, Q), StdFluors);
  SFluors = zeros(numel(Temps), Q);
  for i = 1:Q
    SFluors(:, i) = interp1(ST, SF(:, i), Temps(:), 'spline');
  end
end

% ---- Standard results of the genotyping.
function [SampleInfo, Status] = ExtractStdResults2(PosSampleInfo, ScoreMatrix, NegScore, Threshold, Resolution, K, Q)
  SampleInfo = []; Status = 1;
  StdList = K + (1:Q);
  a = PosSampleInfo(K + 1:K + Q, 1);
  NumStdGroups = numel(unique(a(a > 0)));
  if Q == NumStdGroups
    s = PosSampleInfo(1:K, 1);
    SampleGroups = unique(s(s > 0));
    if NumStdGroups < numel(SampleGroups)
      for g = SampleGroups(:)'
        if ~any(a == g)
          r = find(PosSampleInfo(1:K, 1) == g);
          PosSampleInfo(r, 1) = 0; PosSampleInfo(r, 2) = 1; PosSampleInfo(r, 3) = 1;
        end
      end
    end
    SampleInfo = PosSampleInfo(1:K, :);
    for j = 1:Q
      CallJ = PosSampleInfo(K + j, 1);
      SampleInfo(PosSampleInfo(1:K, 1) == CallJ, 1) = j;
    end
  else
    New = ScoreCurves2(StdList, ScoreMatrix, NegScore, Threshold, Resolution);
    a = New(K + 1:K + Q, 1);
    if Q == numel(unique(a(a > 0)))
      SampleInfo = New(1:K, :);
    else
      Status = 0;
    end
  end
end

% ---- The melt-genotyping entry (no Tm split: presets other than 1).
function [SampleInfo, NGroups, StdSet, OutTempRange, ErrMsg] = MeltTyper_Interface2(Temps, FlorsIn, NoiseIn, Call, ...
    Tm, Height, StdTemps, StdFlors, TempRange, ScoreThreshold, ResolutionThreshold, Sensitivity, MaxPossibleSamples, DebugFileName)
  ErrMsg = ''; NGroups = 0; SampleInfo = []; StdSet = []; OutTempRange = [];
  try
    Negs = find(Call == -1); WeakPos = find(Call == 0); Pos = find(Call == 1);
    Flors = FlorsIn(:, Pos); Noise = NoiseIn(Pos); [M, K] = size(Flors);
    P = [3 1.25 1 0 6 3; 4 7 NaN 0 9 3; 5 15 NaN 0 9 3; 13 1 1 0 9 0.1; 14 1 1 0 9 0; 15 1 1 0 9 0.3; 20 2.5 1 0 9 0; 25 5.5 1 0 8 0];
    row = find(P(:, 1) == Sensitivity, 1);
    ScoreFactor = P(row, 2); MinGroups = P(row, 4); MaxGroups = P(row, 5); TShift = P(row, 6);
    Threshold = ScoreThreshold; Resolution = ResolutionThreshold;
    if K > 0
      NewCall = SNRNegativeFilter(FlorsIn, NoiseIn, Call);
      Negs = find(NewCall == -1); WeakPos = find(NewCall == 0); Pos = find(NewCall == 1);
      Flors = FlorsIn(:, Pos); Noise = NoiseIn(Pos); [M, K] = size(Flors);
    end
    dT = Temps(2) - Temps(1); NT = numel(Temps);
    if min(TempRange) == 0 && max(TempRange) == 0
      TRange = [10, M - 10]; OutTempRange = [Temps(9), Temps(M - 9)];
      dFlors = zeros(size(Flors));
      dFlors(2:M - 1, :) = (Flors(3:M, :) - Flors(1:M - 2, :)) / (2 * dT);
      dFlors(1, :) = dFlors(2, :); dFlors(M, :) = dFlors(M - 1, :);
      if K > 0
        LowOffset = TempOffsetLow2(Temps, Flors, dFlors, 0);
        HighOffset = TempOffsetHigh2(Temps, Flors, dFlors, 0);
        [~, i] = min(abs(Temps - (LowOffset + Temps(1))));
        [~, j] = min(abs(Temps - (Temps(M) - HighOffset)));
        TRange(1) = max(ceil(1 / dT), i) + 1; TRange(2) = min(floor(NT - 1 / dT), j) - 1;
        OutTempRange = [Temps(TRange(1)), Temps(TRange(2))];
      end
    else
      [~, i] = min(abs(Temps - TempRange(1))); [~, j] = min(abs(Temps - TempRange(2)));
      TRange = [max(ceil(1 / dT), i) + 1, min(floor(NT - 1 / dT), j) - 1];
      OutTempRange = TempRange;
    end
    Q = size(StdFlors, 2);
    if Q > 0
      [InputSFluors, InputSNoise] = AnalyzeStandards2(StdTemps, StdFlors, Temps);
      Flors = [Flors, InputSFluors]; Noise = [Noise(:)', InputSNoise(:)']; MaxGroups = K + Q;
    end
    for c = 1:size(Flors, 2)
      w = Flors(TRange(1):TRange(2), c); lo = min(w); hi = max(w);
      Flors(:, c) = (Flors(:, c) - lo) / ((2.220446049250313e-16 + hi) - lo);
    end
    if K == 0
      PosSampleInfo = [];
    elseif K == 1
      NGroups = 1; StdSet = Pos(1); PosSampleInfo = [1 1 1 1];
    else
      [SFlors, ScoreMatrix, NegScore, StdSet] = GroupCurves2(Temps, Flors, TRange, TShift, Threshold, Resolution, MinGroups, MaxGroups, ScoreFactor);
      PosSampleInfo = ScoreCurves2(StdSet, ScoreMatrix, NegScore, Threshold, Resolution);
      if any(PosSampleInfo(StdSet, 1) == 0)
        SFlors = []; StdSet = [];
      end
      if Q > 0
        StdSet = [];
        [PosSampleInfo, Status] = ExtractStdResults2(PosSampleInfo, ScoreMatrix, NegScore, Threshold, Resolution, K, Q);
        if Status == 0
          NGroups = 0; PosSampleInfo = zeros(K, 3);
        else
          NGroups = Q;
        end
      elseif isempty(StdSet)
        PosSampleInfo(:, 1) = 0; NGroups = 0;
      else
        g = PosSampleInfo(:, 1); numbers = unique(g(g >= 1));
        len = arrayfun(@(x) sum(g == x), numbers);
        [~, SortNdx] = sort(len);
        StdSet = StdSet(SortNdx(end:-1:1));
        Temp = PosSampleInfo;
        n = numel(numbers);
        for i = n:-1:1
          PosSampleInfo(Temp(:, 1) == numbers(SortNdx(i)), 1) = n - i + 1;
        end
        StdSet = Pos(StdSet); NGroups = size(SFlors, 2);
      end
    end
    SampleInfo = [];
    if K > 0, SampleInfo(Pos, 1:size(PosSampleInfo, 2)) = PosSampleInfo(1:K, :); end
    if ~isempty(Negs), SampleInfo(Negs, 1:3) = repmat([-3 1 1], numel(Negs), 1); end
    if ~isempty(WeakPos), SampleInfo(WeakPos, 1:3) = repmat([-2 1 1], numel(WeakPos), 1); end
    SampleInfo = SampleInfo(:, 1:3);
    SampleInfo(:, 2:3) = floor(SampleInfo(:, 2:3) * 100) / 100;
    z = all(SampleInfo == 0, 2);
    SampleInfo(z, 2:3) = 0.001;
  catch err
    ErrMsg = sprintf('%s%s\r\n%s', 'Error 6350: ', 'Matlab Error occured in Genotyping', err.message);
    NGroups = 0; SampleInfo = []; StdSet = []; OutTempRange = [];
  end
end

% ---- Scanning: presets, grouping, standard results, entry.
function [ScoreFactor, MaxGroups, MTSens, Threshold, Resolution, MTT, MTR] = ScanPresets(Sens, PM, s, Threshold, Resolution)
  MTSens = []; MTT = []; MTR = [];
  switch Sens
    case {1, 3}, ScoreFactor = 4.65; MaxGroups = 6; MTSens = 20;
    case {2, 4}, ScoreFactor = 1.5; MaxGroups = 6; MTSens = 20;
    case {11, 13}, ScoreFactor = 4.5; MaxGroups = 9; MTSens = 25;
    case {12, 14}, ScoreFactor = 6; MaxGroups = 9; MTSens = 25;
    case {101, 102, 103, 104}
      ScoreFactor = 4.65; MaxGroups = 6; MTSens = 20;
      if PM == 0, Threshold = 0.7; Resolution = 0.1; elseif PM == -1, Threshold = 0.5; Resolution = 0.4;
      elseif PM == 1, Threshold = 0.85; Resolution = 0.1; else Threshold = 0.7; Resolution = 0.1; end
    case 201
      MaxGroups = 6; MTSens = 20; Threshold = 0.7; Resolution = 0.1;
      if s >= 0.7, ScoreFactor = 9 + 6 * (s - 0.7) / 0.3; Resolution = 0.1 - 0.04 * (s - 0.7) / 0.3;
      elseif s >= 0.4, ScoreFactor = 3.281 + 5.719 * (s - 0.4) / 0.3;
      else ScoreFactor = 0.001 + 8.2 * s; end
      if s >= 0.9, MTT = 0.993 + 0.003 * (s - 0.9) / 0.1; MTR = 0.006 - 0.006 * (s - 0.9) / 0.1;
      elseif s >= 0.7, MTT = 0.98 + 0.013 * (s - 0.7) / 0.2; MTR = 0.08 - 0.074 * (s - 0.7) / 0.2;
      elseif s >= 0.5, MTT = 0.93 + 0.05 * (s - 0.5) / 0.2; MTR = 0.1 - 0.02 * (s - 0.5) / 0.2;
      elseif s >= 0.4, MTT = 0.85 + 0.08 * (s - 0.4) / 0.1; MTR = 0.1;
      elseif s >= 0.3, MTT = 0.7 + 0.15 * (s - 0.3) / 0.1; MTR = 0.1;
      elseif s >= 0.1, MTT = 0.4 + 0.3 * (s - 0.1) / 0.2; MTR = 0.1;
      else MTT = 0.2 + 0.2 * s / 0.1; MTR = 0.1; end
    otherwise, ScoreFactor = 4.65; MaxGroups = 6;
  end
end

function [SFlors, PositionScoreMatrix, NegScore, StdSet] = GroupScanningCurves(Temps, Flors, TRange, ~, ScoreThreshold, ~, ~, MaxGroups, ScoreFactor)
  K = size(Flors, 2); MaxGroups = min(MaxGroups, K);
  TSet = (TRange(1):TRange(2))';
  [~, NegScore] = ScoreNeg2(TSet, Flors, ScoreFactor);
  [D, PositionScoreMatrix] = ScanPairScorer(Flors, Temps, TSet, ScoreFactor);
  W = PositionScoreMatrix; j = 0; Info = zeros(K, 1); StdSet = [];
  while true
    j = j + 1;
    BallCount = sum(W >= ScoreThreshold, 1);
    MaxNdx = find(BallCount == max(BallCount));
    SampleNdx = [];
    for c = MaxNdx, SampleNdx = union(SampleNdx, find(W(:, c) >= ScoreThreshold)); end
    Distances = arrayfun(@(c) sum(D(c, SampleNdx)), MaxNdx);
    pos = find(Distances > 0);
    if isempty(pos)
      StdSet(j) = MaxNdx(1);
    else
      [~, k] = min(Distances(pos)); StdSet(j) = MaxNdx(pos(k));
    end
    GroupJ = find(W(:, StdSet(j)) >= ScoreThreshold);
    Info(GroupJ) = j;
    W(:, GroupJ) = 0; W(GroupJ, :) = 0;
    if sum(Info == 0) == 0 || j >= MaxGroups, break; end
  end
  SFlors = Flors(:, StdSet);
end

function t = NamesText(head, tail, Names, rows)
  t = sprintf(head, Names(rows(1), :));
  for k = 2:numel(rows), t = sprintf('%s, %s', t, Names(rows(k), :)); end
  t = sprintf(tail, t);
end

function [SampleInfo, StdSet, Status, ErrMsg] = ExtractScanningStdResults(PosSampleInfo, ScoreMatrix, NegScore, Threshold, Resolution, K, Q, StdGroups, StdSet, StdNames, Pos)
  Status = 0; ErrMsg = '';
  List = unique(StdGroups(:))';
  reGroup = 0; collected = [];
  for i = 1:numel(List)
    ndx = find(StdGroups == List(i));
    A = unique(PosSampleInfo(K + ndx, 1));
    if numel(A) > 1 || min(A) <= 0, reGroup = 1; end
    collected = unique([collected; A(:)]);
    if numel(collected) ~= i, reGroup = 1; end
  end
  if reGroup == 0
    g = unique(PosSampleInfo(1:K, 1));
    for x = g(:)'
      if ~any(collected == x), PosSampleInfo(PosSampleInfo(1:K, 1) == x, 1) = 0; end
    end
    s = PosSampleInfo(1:K, 1); kept = unique(s(s > 0));
    old = StdSet(:, 1);
    for n = 1:numel(kept)
      PosSampleInfo(find(s == kept(n)), 1) = n; StdSet(n, 1) = old(kept(n));
    end
    StdSet(numel(kept) + 1:end, 1) = 0;
    s = PosSampleInfo(1:K, 1); cnt = arrayfun(@(x) sum(s == x), 1:numel(kept));
    old = StdSet(:, 1);
    for n = 1:numel(kept)
      [~, g] = max(cnt);
      PosSampleInfo(find(s == g), 1) = n; StdSet(n, 1) = old(g); cnt(g) = -1;
    end
  else
    newStandards = [];
    for i = 1:numel(List)
      ndx = find(StdGroups == List(i));
      sub = ScoreMatrix(K + ndx, K + ndx);
      [~, c] = max(min(sub, [], 1));
      newStandards(end + 1) = K + ndx(c);
    end
    New = ScoreCurves2(newStandards, ScoreMatrix, NegScore, Threshold, Resolution);
    problem = []; seen = [];
    for i = 1:numel(List)
      ndx = find(StdGroups == List(i));
      A = unique(New(K + ndx, 1));
      if numel(A) > 1, problem = ndx; break; end
      seen = unique([seen; A(:)]);
      if numel(seen) ~= i && ~any(seen == 0), problem = ndx; break; end
    end
    if isempty(problem)
      problem = find(New(K + 1:K + Q, 1) == 0);
    end
    if ~isempty(problem)
      Status = 1;
      ErrMsg = NamesText('Error 6022 in Scanning: Problem grouping internal standard(s) [%s', '%s].', StdNames, problem);
      PosSampleInfo(:, 1:3) = 0;
    else
      PosSampleInfo(:, 1:3) = New(:, 1:3);
      a = PosSampleInfo(:, 1); Groups = unique(a(a > 0));
      StdSet(:, 1) = 0;
      cnt = arrayfun(@(x) sum(PosSampleInfo(1:K, 1) == x), Groups);
      before = PosSampleInfo;
      for n = 1:numel(Groups)
        [~, g] = max(cnt);
        r = find(before(1:K, 1) == Groups(g));
        PosSampleInfo(r, 1) = n;
        [~, b] = max(before(r, 4));
        StdSet(n, 1) = Pos(r(b));
        cnt(g) = -1;
      end
    end
  end
  SampleInfo = PosSampleInfo;
end

function [Info, StdSet] = OrderBySize(Info, K, StdSet)
  s = Info(1:K, 1); numbers = unique(s(s > 1));
  if isempty(numbers), return; end
  cnt = arrayfun(@(x) sum(s == x), numbers);
  [~, order] = sort(cnt);
  n = numel(numbers);
  rows = [1, order(end:-1:1)' + 1, n + 2:size(StdSet, 1)];
  StdSet = StdSet(rows, :);
  before = Info;
  next = 2;
  for k = n:-1:1
    r = find(before(1:K, 1) == numbers(order(k)));
    Info(r, 1) = next; Info(r, 3) = next; next = next + 1;
  end
end

function [SampleInfo, NGroups, StdSet, ErrMsg] = Scanning_Interface(Temps, FlorsIn, Call, StdTemps, StdFlors, StdGroups, StdNames, ...
    TempRange, Sensitivity, Threshold, Resolution, PlusMinusSensitivity, ScoreFactorIn, MaxPossibleSamples, DebugFileName)
  ErrMsg = ''; NGroups = [0 0 0]; StdSet = []; SampleInfo = [];
  try
    Negs = find(Call == -1); WeakPos = find(Call == 0); Pos = find(Call == 1);
    Flors = FlorsIn(:, Pos); K = numel(Pos); M = size(Flors, 1);
    [ScoreFactor, MaxGroups, MTSens, Threshold, Resolution, MTT, MTR] = ScanPresets(Sensitivity, PlusMinusSensitivity, ScoreFactorIn, Threshold, Resolution);
    Out_StdSet = zeros(MaxGroups, 3);
    dT = Temps(2) - Temps(1); NT = numel(Temps);
    if ~(min(TempRange) > 0), error('no normalisation rows'); end
    [~, i] = min(abs(Temps - TempRange(1))); [~, j] = min(abs(Temps - TempRange(2)));
    TRange = [max(ceil(1 / dT), i) + 1, min(floor(NT - 1 / dT), j) - 1];
    Q = size(StdFlors, 2);
    if Q > 0
      flat = find(sum(abs(StdFlors), 1) == 0);
      if ~isempty(flat)
        ErrMsg = NamesText('Error 6026 in Scanning: Melting standard(s) [%s', '%s] are not normalized properly.  Please check the temperature range bars.', StdNames, flat);
        return;
      end
      InputSFlors = AnalyzeStandards(StdTemps, StdFlors, Temps);
      for c = 1:Q
        X = InputSFlors(:, c); InputSFlors(:, c) = (X - X(j)) / ((2.220446049250313e-16 + X(i)) - X(j));
      end
    end
    for c = 1:K
      X = Flors(:, c); Flors(:, c) = (X - X(j)) / ((2.220446049250313e-16 + X(i)) - X(j));
    end
    if K == 0
      PosSampleInfo = [];
    elseif K == 1
      NGroups = [1 1 1]; StdSet = [Pos Pos Pos]; PosSampleInfo = [1 1 1 1 0];
    else
      [~, ScoreMatrix, NegScore, Rep] = GroupScanningCurves(Temps, Flors, TRange, 0, Threshold, Resolution, 0, 1, ScoreFactor);
      T_ = ScoreCurves2(Rep, ScoreMatrix, NegScore, Threshold, 0);
      PosSampleInfo = [T_(:, 1), T_(:, 1), T_(:, 1), T_(:, 2), T_(:, 3)];
      Out_StdSet(1, :) = Pos(Rep(1));
      out = find(T_(:, 1) == 0);
      var = [];
      for k = out(:)'
        sc = T_(k, 4); re = Threshold - sc;
        if re < Resolution
          PosSampleInfo(k, :) = [0 0 0 sc re];
        else
          var(end + 1) = k;
        end
      end
      if ~isempty(var)
        V = numel(var);
        PosSampleInfo(var, 2) = 2;
        [vi, vn, vs, ~, verr] = MeltTyper_Interface2(Temps, Flors(:, var), zeros(V, 1), ones(V, 1), [], [], [], [], TempRange, MTT, MTR, MTSens, 384, '');
        if vn > MaxGroups - 1
          s = vi(:, 1); numbers = unique(s(s > 0)); cnt = arrayfun(@(x) sum(s == x), numbers);
          nv = zeros(size(s)); reps = [];
          for n = 1:MaxGroups - 1
            [~, g] = max(cnt);
            nv(s == numbers(g)) = n; reps(end + 1) = vs(g); cnt(g) = -1;
          end
          vi(:, 1) = nv; vs = reps;
        end
        if ~isempty(verr)
          ErrMsg = sprintf('%s%s\r\n%s', 'Error 6021: ', 'Error occured in Scanning Grouping', verr);
          NGroups = [0 0 0]; StdSet = []; SampleInfo = [];
          return;
        end
        for r = 1:numel(vs)
          Out_StdSet(r + 1, [1 3]) = Pos(var(vs(r)));
        end
        for k = 1:V
          sub = vi(k, 1); row = var(k);
          PosSampleInfo(row, [1 3]) = sub + 1; PosSampleInfo(row, 4:5) = vi(k, 2:3);
          if sub == 0, PosSampleInfo(row, 1) = 0; PosSampleInfo(row, 3) = -4; end
          if sub == MaxGroups, PosSampleInfo(row, 3) = -4; Out_StdSet(MaxGroups, 3) = 0; end
        end
      end
      StdSet = Out_StdSet;
      NGroups = sum(StdSet > 0, 1);
      if Q > 0
        m = zeros(1, Q);
        for q = 1:Q
          [~, m(q)] = min(sum(abs(Flors - InputSFlors(:, q) * ones(1, K)), 1));
        end
        src = [1:K, m];
        Ext = ScoreMatrix(src, src);
        PosSampleInfo = PosSampleInfo(src, :);
        NegScore = [NegScore(:)', NegScore(m)];
        [PosSampleInfo, StdSet, ~, ErrMsg] = ExtractScanningStdResults(PosSampleInfo, Ext, NegScore, Threshold, Resolution, K, Q, StdGroups, StdSet, StdNames, Pos);
        g = PosSampleInfo(1:K, 1); NGroups(1) = numel(unique(g(g > 0)));
      elseif any(PosSampleInfo(:, 1) > 1)
        [PosSampleInfo, StdSet] = OrderBySize(PosSampleInfo, K, StdSet);
        if sum(PosSampleInfo(:, 1) == 1) < sum(PosSampleInfo(:, 1) == 2)
          close = false(K, 1);
          for a = find(PosSampleInfo(:, 1) == 0)'
            close(a) = any(ScoreMatrix(a, PosSampleInfo(:, 1) == 2) > 1 - Resolution);
          end
          g1 = PosSampleInfo(:, 1) == 1; g2 = PosSampleInfo(:, 1) == 2; g0 = PosSampleInfo(:, 1) == 0;
          PosSampleInfo(g1, 1:3) = 2; PosSampleInfo(g2, 1:3) = 1;
          PosSampleInfo(g0 & ~close, 2) = 2; PosSampleInfo(g0 & ~close, 3) = -4;
          PosSampleInfo(g0 & close, 2:3) = 0;
          saved = StdSet(1, 1); StdSet(1, :) = StdSet(2, 1); StdSet(2, [1 3]) = saved;
          [PosSampleInfo, StdSet] = OrderBySize(PosSampleInfo, K, StdSet);
        end
      end
    end
    SampleInfo = [];
    if K > 0, SampleInfo(Pos, 1:size(PosSampleInfo, 2)) = PosSampleInfo(1:K, :); end
    if ~isempty(Negs), SampleInfo(Negs, 1:5) = repmat([-3 -3 -3 1 1], numel(Negs), 1); end
    if ~isempty(WeakPos), SampleInfo(WeakPos, 1:5) = repmat([-2 -2 -2 1 1], numel(WeakPos), 1); end
    SampleInfo = SampleInfo(:, 1:5);
  catch err
    ErrMsg = sprintf('%s%s\r\n%s', 'Error 6435: ', 'Matlab Error occured in Scanning Grouping', err.message);
    NGroups = [0 0 0]; StdSet = []; SampleInfo = [];
  end
end

% ---- Inputs and results.
function F = model(T, tr, k, amp)
  melt = zeros(size(T));
  for r = 1:size(tr, 1)
    melt = melt + tr(r, 3) * (1 + tanh((T - tr(r, 1)) / tr(r, 2))) / 2;
  end
  upper = 1.0 - 0.004 * (T - T(1)); lower = 0.05 - 0.001 * (T - T(1));
  F = amp * (upper .* (1 - melt) + lower .* melt) + 0.0015 * sin(0.37 * k * T + k);
end

f = fopen('meltentries_reference.txt', 'w');
T = linspace(65, 95, 128)';
put(f, 'T', T);
G = {[80 0.8 1], [82 0.8 1], [77.5 0.8 0.2; 80 0.8 0.4; 82 0.8 0.4]};
geno = [1 1 2 3 1 2 3 1 1 2 3 1 2 1 3 2];
F = zeros(128, numel(geno));
for k = 1:numel(geno), F(:, k) = model(T, G{geno(k)}, k, 1 + 0.05 * mod(k, 4)); end
Noise = 0.001 * ones(numel(geno), 1); Noise(5) = 5;
Call = ones(numel(geno), 1); Call(7) = -1; Call(12) = 0;
put(f, 'GenoFlors', F); put(f, 'GenoNoise', Noise); put(f, 'GenoCall', Call);
StdF = [model(T, G{1}, 40, 1), model(T, G{2}, 41, 1.1)];
put(f, 'GenoStdFlors', StdF);
cases = {'p3', 3, [0 0], 0; 'p20', 20, [0 0], 0; 'p25', 25, [0 0], 0; 'p20given', 20, [74 88], 0; ...
         'p3std', 3, [0 0], 1; 'p20std', 20, [0 0], 1; 'p25std', 25, [74 88], 1};
for c = 1:size(cases, 1)
  if cases{c, 4}, sf = StdF; st = T; else sf = []; st = []; end
  [si, ng, ss, otr, em] = MeltTyper_Interface2(T, F, Noise, Call, [], [], st, sf, cases{c, 3}, 0.7, 0.1, cases{c, 2}, 384, '');
  if ~isempty(em), error(em); end
  put(f, ['Geno_' cases{c, 1} '_SampleInfo'], si); put(f, ['Geno_' cases{c, 1} '_NGroups'], ng);
  put(f, ['Geno_' cases{c, 1} '_StdSet'], ss); put(f, ['Geno_' cases{c, 1} '_Range'], otr);
end
% Scanning: ten curves of the main kind, variants of three kinds, one curve just beside the main kind.
off = [0 0 0 0 0 0 0 0 0 0 2.5 2.5 2.5 4 4 6 0.05];
S = zeros(128, numel(off));
for k = 1:numel(off), S(:, k) = model(T, [80 + off(k) 0.8 1], k, 1 + 0.1 * mod(k, 5)); end
SCall = ones(numel(off), 1); SCall(3) = -1; SCall(9) = 0;
put(f, 'ScanFlors', S); put(f, 'ScanCall', SCall);
SStd = [model(T, [80 0.8 1], 50, 1), model(T, [82.5 0.8 1], 51, 1)];
put(f, 'ScanStdFlors', SStd);
Names = ['Std1 '; 'Std22'];
scases = {'s201a', 201, 0.2, 0.7, 0.1, 0, 0; 's201b', 201, 0.5, 0.7, 0.1, 0, 0; 's201c', 201, 0.8, 0.7, 0.1, 0, 0; ...
          's102', 102, 0.2, 0.3, 0.3, 1, 0; 's201std', 201, 0.2, 0.7, 0.1, 0, 1; 's201std6022', 201, 0.2, 0.7, 0.1, 0, 2};
for c = 1:size(scases, 1)
  if scases{c, 7} == 1, sf = SStd; st = [T T]; sg = [10; 20];
  elseif scases{c, 7} == 2, sf = SStd; st = [T T]; sg = [10; 10];
  else sf = []; st = []; sg = []; end
  [si, ng, ss, em] = Scanning_Interface(T, S, SCall, st, sf, sg, Names, [72 90], scases{c, 2}, scases{c, 4}, scases{c, 5}, scases{c, 6}, scases{c, 3}, 384, '');
  put(f, ['Scan_' scases{c, 1} '_SampleInfo'], si); put(f, ['Scan_' scases{c, 1} '_NGroups'], ng);
  put(f, ['Scan_' scases{c, 1} '_StdSet'], ss); put(f, ['Scan_' scases{c, 1} '_Err'], double(em));
end
fclose(f);
