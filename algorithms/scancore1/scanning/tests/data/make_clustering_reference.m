% Reference values of the curve scoring and clustering routines of ScanCore1, written by GNU Octave (run by hand
% from this folder:  octave --no-gui --quiet make_clustering_reference.m  and commit clustering_reference.txt).
% The routines, the pair scorer and the single-linkage tree with its cut are transcribed below from their
% descriptions; the inputs are made here (deterministic, no random numbers) and written with the results.
1;

function put(f, name, x)
  x = double(x);
  d = size(x);
  fprintf(f, '%s %d', name, numel(d));
  fprintf(f, ' %d', d);
  fprintf(f, ' %.17g', x(:));
  fprintf(f, '\n');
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

f = fopen('clustering_reference.txt', 'w');

% ---- pair scores of a small set: three shapes with small offsets, scaled and shifted copies
M = 40;
t = (1:M)';
sig = @(tm, w) 1 ./ (1 + exp((t - tm) / w));
wig = @(k) 0.004 * sin(0.7 * t * k + k);
F = [];
for k = 1:4, F = [F, sig(18, 2.0) + wig(k)]; end
for k = 5:7, F = [F, sig(24, 2.0) + wig(k)]; end
for k = 8:9, F = [F, 0.5 * sig(18, 2.0) + 0.5 * sig(25, 1.5) + wig(k)]; end
F = [F, 0.02 * t / M + wig(10)];
put(f, 'Flors', F);
TSet = (6:35)';
[D, S] = PairScorer(TSet, F, 2, 2.5);
put(f, 'Dist', D); put(f, 'Score', S);
[nd, ns] = ScoreNeg2(TSet, F, 2.5);
put(f, 'NegDist', nd); put(f, 'NegScore', ns);
put(f, 'DistVec', ExtractDistVec2(D));
Z = linkage_single(ExtractDistVec2(D));
put(f, 'Tree', Z);
for n = 1:5
  put(f, sprintf('Cut%d', n), SortClusters2(cluster_maxclust(Z, n)));
end
[g, o] = FindOutliers2(S, 0.7, 0.1);
put(f, 'GroupSet', g); put(f, 'OutlierSet', o);
C = SortClusters2(cluster_maxclust(Z, 3));
[st, ms] = ChooseStds2(C, 3, D, S, 0.7, 0.1);
put(f, 'Stds3', st); put(f, 'MaxSim3', ms);
[st, ms] = ChooseStds2(C, 3, D, S, 1e-35, 0.1);
put(f, 'StdsMerged', st); put(f, 'MaxSimMerged', ms);
put(f, 'Info', ScoreCurves2([1 5 8], S, [], 0.7, 0.1));
put(f, 'InfoOne', ScoreCurves2(5, S, [], 0.7, 0.1));
for case_ = 1:3
  switch case_
    case 1, args = {0.7, 0.1, 0, 9, 2.5, 2};
    case 2, args = {0.7, 0.1, 0, 2, 2.5, 2};
    case 3, args = {0.9, 0.0, 0, 27, 6, 1};
  end
  [sf, sp, ng, ss] = GroupCurves2(t * 0.5, F, [6 35], args{6}, args{1}, args{2}, args{3}, args{4}, args{5});
  put(f, sprintf('GroupStd%d', case_), ss);
  put(f, sprintf('GroupNeg%d', case_), ng);
  put(f, sprintf('GroupScore%d', case_), sp);
end
% ---- spline interpolation through a standard's own temperatures
x = [60; 60.7; 61.5; 62.1; 63.4; 64.0; 65.2];
y = [1.00; 0.98; 0.93; 0.80; 0.41; 0.22; 0.05];
xi = [59.5; 60; 61; 62.5; 64.9; 65.2; 66];
put(f, 'SplineX', x); put(f, 'SplineY', y); put(f, 'SplineXi', xi);
put(f, 'SplineYi', interp1(x, y, xi, 'spline', 'extrap'));
fclose(f);
