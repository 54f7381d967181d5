% Reference values for the melt-typing tests of libMeltGenotyper2.so, written by GNU Octave 7 with its statistics
% package (linkage, cluster), run by hand from this folder:
%   octave --no-gui --quiet make_melttyping_reference.m
% The pair scorer, the negative score, the shift limit, the distance vector, the cluster order, the scoring
% against standards, the standard choice, the grouping, the typing with and without standard curves, the fit
% score and the Tm-value check are transcribed step by step from their descriptions. Curve sets have clusters
% of distinct sizes, so no result hangs on cluster numbering. One line per array: name, number of dimensions,
% sizes, values.
1;
pkg load statistics

function put(fid, name, A)
  if isempty(A), A = zeros(0, 0); end
  d = size(A);
  fprintf(fid, '%s %d', name, numel(d));
  fprintf(fid, ' %d', d);
  fprintf(fid, ' %.17g', A(:));
  fprintf(fid, '\n');
end

function F = Melt(T, Tm, Amp, W, wobble)
  F = 0.2 - 0.004 * (T - T(1));
  for k = 1:numel(Tm)
    F = F + Amp(k) ./ (1 + exp((T - Tm(k)) / W));
  end
  F = F + wobble * sin(1.3 * (1:numel(T))');
end

function [Dist, Score] = PairScorer(TSet, Fluors, MaxShift, ScoreFactor)
  K = size(Fluors, 2); L = numel(TSet);
  Dist = zeros(K);
  for a = 1:K
    for b = 1:K
      best = Inf;
      for s = -MaxShift:MaxShift
        x = Fluors(TSet + s, a); y = Fluors(TSet, b);
        if all(x == x(1))
          r = y - x;
        else
          A = [x, ones(L, 1)];
          r = y - A * (A \ y);
        end
        best = min(best, 128 * norm(r) / L);
      end
      Dist(a, b) = best;
    end
    Dist(a, a) = 0; % a curve against itself: no distance
  end
  Dist = max(Dist, Dist');
  Score = exp(-(ScoreFactor * Dist).^2);
end

function [NegDist, NegScore] = ScoreNeg(TSet, Flors, ScoreFactor)
  Tau = TSet(:) / max(TSet); M = size(Flors, 1);
  NegDist = zeros(1, size(Flors, 2));
  for k = 1:size(Flors, 2)
    y = Flors(TSet, k); A = [Tau.^2, Tau, ones(size(Tau))];
    NegDist(k) = 128 * norm(y - A * (A \ y)) / M;
  end
  NegScore = exp(-(ScoreFactor * NegDist).^2);
end

function MaxShift = ComputeMaxShift(TShift, dT, TSet, M)
  MaxShift = ceil(TShift / dT);
  if TSet(1) - MaxShift < 1, MaxShift = TSet(1) - 1; end
  if TSet(end) + MaxShift > M, MaxShift = M - TSet(end); end
end

function v = ExtractDistVec(D)
  m = size(D, 1); v = [];
  for j = 1:m-1
    v = [v, D(j+1:m, j)'];
  end
end

function S = SortClusters(Index)
  labels = unique(Index(:))';
  counts = arrayfun(@(l) sum(Index == l), labels);
  [~, order] = sort(-counts); % stable: equal sizes keep the order of their old numbers
  S = zeros(size(Index(:)));
  for k = 1:numel(order)
    S(Index == labels(order(k))) = k;
  end
end

function SampleInfo = ScoreCurves(StdSet, PSM, ~, ScoreThreshold, ResThreshold)
  Score = PSM(:, StdSet);
  [SampleScore, Group] = max(Score, [], 2);
  if numel(StdSet) == 1
    Resolution = SampleScore;
  else
    Resolution = zeros(size(SampleScore));
    for i = 1:size(Score, 1)
      o = Score(i, :); o(Group(i)) = [];
      Resolution(i) = SampleScore(i) - max(o);
    end
  end
  SampleScore = floor(10000 * SampleScore) / 10000;
  Resolution = floor(10000 * Resolution) / 10000;
  Group(SampleScore < ScoreThreshold | Resolution < ResThreshold) = 0;
  SampleInfo = [Group, SampleScore, Resolution, Score];
end

function [StdSet, MaxSimilarity] = ChooseStds(Clusters, NumGroups, D, S)
  StdSet = zeros(NumGroups, 1);
  for k = 1:NumGroups
    JSet = find(Clusters == k);
    if numel(JSet) == 1
      StdSet(k) = JSet;
    else
      Distances = sum(D(JSet, JSet), 2);
      pos = Distances(Distances > 0);
      if isempty(pos)
        StdSet(k) = JSet(1);
      else
        [~, Jmin] = min(pos);
        StdSet(k) = JSet(Jmin);
      end
    end
  end
  StdScore = S(StdSet, StdSet);
  if NumGroups == 1
    MaxSimilarity = 0;
  else
    MaxSimilarity = max(StdScore(StdScore ~= 1));
  end
end

function [SFlors, PSM, NegScore, StdSet, Tries] = GroupCurves(T, Flors, TRange, TShift, ScoreThreshold, ...
                                                              ResThreshold, MinGroups, MaxGroups, ScoreFactor)
  [M, K] = size(Flors);
  MaxGroups = min(MaxGroups, K);
  TSet = (TRange(1):TRange(2))';
  [~, NegScore] = ScoreNeg(TSet, Flors, ScoreFactor);
  MaxShift = ComputeMaxShift(TShift, T(2) - T(1), TSet, M);
  [PDM, PSM] = PairScorer(TSet, Flors, MaxShift, ScoreFactor);
  if K > 2
    tree = linkage(ExtractDistVec(PDM), 'single');
  end
  flag = 1; SuccessFlag = 0; NumGroups = max(MinGroups - 1, 0);
  Keepers = zeros(MaxGroups, MaxGroups); Kount = [];
  Tries = 0;
  while flag
    NumGroups = NumGroups + 1; Tries = Tries + 1;
    if NumGroups > 1 && K > 2
      c = cluster(tree, 'maxclust', NumGroups);
    elseif NumGroups > 1 && K == 2
      c = [1; 2];
    else
      c = ones(K, 1);
    end
    ClusterIndex = SortClusters(c);
    [StdSet, MaxSimilarity] = ChooseStds(ClusterIndex, NumGroups, PDM, PSM);
    Keepers(1:NumGroups, NumGroups) = StdSet;
    SampleInfo = ScoreCurves(StdSet, PSM, NegScore, ScoreThreshold, ResThreshold);
    UnknownKount = sum(SampleInfo(:, 1) == 0);
    Kount(NumGroups) = UnknownKount;
    if UnknownKount == 0 && MaxSimilarity <= ScoreThreshold
      flag = 0; SuccessFlag = 1;
    elseif NumGroups == MaxGroups
      flag = 0; SuccessFlag = (MinGroups == MaxGroups);
    end
  end
  if ~SuccessFlag
    k = Kount; k(1:max(MinGroups - 1, 0)) = Inf;
    [~, BestSet] = min(k);
    StdSet = Keepers(1:BestSet, BestSet);
  end
  SFlors = Flors(:, StdSet);
end

function [SampleInfo, NGroups] = ExtractStdResults(PosSampleInfo, NGroups, NonNegs, Negs, PosStdList, NegStdList)
  Kpos = numel(PosStdList);
  PosStd = PosSampleInfo(end-Kpos+1:end, 1:3);
  Pos = PosSampleInfo(1:end-Kpos, 1:3);
  SampleInfo(NonNegs, :) = Pos;
  Kneg = numel(NegStdList);
  if Kneg == 0
    SampleInfo(Negs, 1) = -3; SampleInfo(Negs, 2:3) = 1;
  elseif Kneg == 1
    SampleInfo(Negs, 1) = NegStdList(1); SampleInfo(Negs, 2:3) = 1;
  else
    SampleInfo(Negs, 1:3) = 0;
  end
  NoStdGroups = setdiff(unique(Pos(:, 1)), PosStd(:, 1));
  for g = NoStdGroups'
    SampleInfo(SampleInfo(:, 1) == g, 1:3) = 0;
  end
  for k = 1:Kpos
    PosIndex = PosStd(k, 1);
    PosSamples = NonNegs(Pos(:, 1) == PosIndex);
    Repeats = find(PosStd(:, 1) == PosIndex);
    if numel(Repeats) > 1
      SampleInfo(PosSamples, 1:3) = 0;
    else
      SampleInfo(PosSamples, 1) = k;
      SampleInfo(PosSamples, 2:3) = Pos(Pos(:, 1) == PosIndex, 2:3);
    end
  end
  NGroups = numel(unique(SampleInfo(SampleInfo(:, 1) > 0, 1)));
end

function [SampleInfo, NGroups, StdSet, Tries] = MeltTyper(Temps, FlorsIn, Call, StdTemps, StdFlors, TempRange, ...
                                                          Threshold, Resolution, Sensitivity)
  presets = [1 3.5 9 3 0; 3 1.5 7 3 0; 4 7 9 3 0; 5 15 9 3 0];
  p = presets(presets(:, 1) == Sensitivity, :);
  Negs = find(Call == 1); NonNegs = find(Call ~= 1);
  Flors = FlorsIn(:, NonNegs); [M, K] = size(Flors);
  dT = Temps(2) - Temps(1);
  [~, i] = min(abs(Temps - TempRange(1))); [~, j] = min(abs(Temps - TempRange(2)));
  TRange = [max(ceil(1 / dT), i) + 1, min(floor(numel(Temps) - 1 / dT), j) - 1];
  Q = size(StdFlors, 2);
  if Q > 0
    S = zeros(numel(Temps), Q);
    for k = 1:Q
      S(:, k) = interp1(StdTemps(:, k), StdFlors(:, k), Temps, 'spline');
    end
    Flors = [Flors, S];
  end
  for c = 1:size(Flors, 2)
    Flors(:, c) = (Flors(:, c) - Flors(j, c)) / (eps + Flors(i, c) - Flors(j, c));
  end
  Tries = 0;
  if K == 0
    NGroups = 0; StdSet = []; Res = [];
  elseif K + Q == 1
    NGroups = 1; StdSet = 1; Res = [1 1 1 1];
  else
    [SF, PSM, NegScore, StdSet, Tries] = GroupCurves(Temps, Flors, TRange, p(4), Threshold, Resolution, p(5), p(3), p(2));
    Res = ScoreCurves(StdSet, PSM, NegScore, Threshold, Resolution);
    NGroups = numel(StdSet);
    if Q > 0, StdSet = []; else, StdSet = NonNegs(StdSet); end
  end
  if Q > 0
    [SampleInfo, NGroups] = ExtractStdResults(Res, NGroups, NonNegs, Negs, 1:Q, []);
  else
    SampleInfo = [];
    if K > 0, SampleInfo(NonNegs, 1:size(Res, 2)) = Res; end
    SampleInfo(Negs, 1) = -3; SampleInfo(Negs, 2:3) = 1;
    SampleInfo = SampleInfo(:, 1:3);
  end
end

function Score = FitScore(Temps, Data, Fit, TRange, Threshold)
  [SI, NG] = MeltTyper(Temps, [Data, Fit], [0 0], [], [], TRange, Threshold, 0, 1);
  if NG == 1, Score = min(SI(:, 2)); else, Score = 1 - max(SI(:, 3)); end
end

function [Accepted, Rejected] = ValidateTmValues(Temps, FitFluor, Fluor, StdFluor, StdError, SampleMeltTemps, ...
                                                 StdMeltTemps, TmThreshold, Grouped)
  G = numel(Grouped); TRange = [min(Temps) + 3, max(Temps)];
  SI = MeltTyper(Temps, [FitFluor, StdFluor], zeros(G + 1, 1), [], [], TRange, 0.7, 0, 3);
  RejectFit = find(SI(1:G, 1) ~= SI(end, 1))';
  TmFit = SampleMeltTemps - repmat(StdMeltTemps, [1 1 G]);
  RejectTm = find(squeeze(max(abs(TmFit), [], 2))' > TmThreshold);
  RejectInd = [];
  for k = 1:G
    [~, NG] = MeltTyper(Temps, [FitFluor(:, k), Fluor(:, k)], [0; 0], [], [], TRange, 0.99, 0, 3);
    if NG > 1, RejectInd = [RejectInd, k]; end
  end
  MaxError = max(abs(FitFluor - Fluor), [], 1) / StdError;
  RejectMax = find(MaxError > 1.5);
  Rejected = Grouped(unique([RejectFit, RejectTm, RejectInd, RejectMax]));
  Accepted = setdiff(Grouped, Rejected);
end

fid = fopen('melttyping_reference.txt', 'w');
T = linspace(60, 95, 128)';
% Nine curves in clusters of four, three and two (transition, width, small wobble), and a tenth flat one.
Tms = [72 72.3 71.8 72.1 80 80.4 79.8 86 86.3];
Ws = [1.1 1.2 1.0 1.15 0.9 1.0 0.95 0.8 0.85];
F = zeros(128, 10);
for k = 1:9
  F(:, k) = Melt(T, Tms(k), 1, Ws(k), 0.001 * k);
end
F(:, 10) = 0.3 - 0.003 * (T - 60);
put(fid, 'T', T);
put(fid, 'F', F);

% Grouping on curves normalised between rows 10 and 110.
N = F(:, 1:9);
for c = 1:9, N(:, c) = (N(:, c) - N(110, c)) / (N(10, c) - N(110, c)); end
put(fid, 'group_F', N);
cases = [0.7 0 0 9; 0.8 0 0 9; 0.7 0 2 2; 1.1 0 0 3; 0.5 0.3 0 9];
put(fid, 'group_cases', cases);
for c = 1:size(cases, 1)
  [SF, PSM, NegScore, StdSet] = GroupCurves(T, N, [11 110], 3, cases(c, 1), cases(c, 2), cases(c, 3), cases(c, 4), 3.5);
  put(fid, sprintf('group_%d_StdSet', c), StdSet);
  put(fid, sprintf('group_%d_PSM', c), PSM);
  put(fid, sprintf('group_%d_NegScore', c), NegScore);
end
[D, S] = PairScorer((11:110)', N, ComputeMaxShift(3, T(2) - T(1), (11:110)', 128), 3.5);
put(fid, 'choose_D', D);
put(fid, 'choose_S', S);
clusters = [1 1 1 1 2 2 2 3 3];
[StdSet, MaxSim] = ChooseStds(clusters, 3, D, S);
put(fid, 'choose_clusters', clusters);
put(fid, 'choose_StdSet', StdSet);
put(fid, 'choose_MaxSimilarity', MaxSim);

% The typing: calls with negatives (clusters of four, three and one left), each preset.
Call = [0 0 0 0 0 0 0 1 0 1];
typing = [3 0.7 0; 1 0.7 0; 4 0.5 0; 5 0.05 0; 3 0.9 0.05];
put(fid, 'typing_call', Call);
put(fid, 'typing_cases', typing);
for c = 1:size(typing, 1)
  [SI, NG, StdSet, Tries] = MeltTyper(T, F, Call, [], [], [62 93], typing(c, 2), typing(c, 3), typing(c, 1));
  put(fid, sprintf('typing_%d_SampleInfo', c), SI);
  put(fid, sprintf('typing_%d_NGroups', c), NG);
  put(fid, sprintf('typing_%d_StdSet', c), StdSet);
end

% Standards on their own grid: at 72, 80 and 86 degrees (named 1, 2, 3), then with the 72 standard twice.
ST = linspace(58, 97, 157)';
Std = [Melt(ST, 72, 1, 1.1, 0), Melt(ST, 80, 1, 0.95, 0), Melt(ST, 86, 1, 0.8, 0)];
put(fid, 'std_T', ST);
put(fid, 'std_F', Std);
[SI, NG] = MeltTyper(T, F, Call, repmat(ST, 1, 3), Std, [62 93], 0.7, 0, 3);
put(fid, 'std_1_SampleInfo', SI); put(fid, 'std_1_NGroups', NG);
order = [3 1 2];
[SI, NG] = MeltTyper(T, F, Call, repmat(ST, 1, 3), Std(:, order), [62 93], 0.7, 0, 3);
put(fid, 'std_2_SampleInfo', SI); put(fid, 'std_2_NGroups', NG);
[SI, NG] = MeltTyper(T, F, Call, repmat(ST, 1, 4), Std(:, [1 1 2 3]), [62 93], 0.7, 0, 3);
put(fid, 'std_3_SampleInfo', SI); put(fid, 'std_3_NGroups', NG);

% The fit score of data and fitted curves: near, shifted, two-transition against one.
D1 = Melt(T, 75, 1, 1.0, 0);
fits = [Melt(T, 75.1, 1, 1.0, 0.002), Melt(T, 79, 1, 1.0, 0), Melt(T, [72 80], [0.5 0.5], 1.0, 0)];
put(fid, 'fit_data', D1);
put(fid, 'fit_curves', fits);
sc = zeros(1, 3);
for k = 1:3, sc(k) = FitScore(T, D1, fits(:, k), [63 95], 0.72); end
put(fid, 'fit_scores', sc);

% The Tm-value check of a group of five against its standard.
Stdf = Melt(T, 78, 1, 1.0, 0);
Fit = [Melt(T, 78.2, 1, 1.0, 0), Melt(T, 88, 1, 0.6, 0), Melt(T, 78, 1, 1.0, 0), Melt(T, 77.5, 1, 1.05, 0), Melt(T, 78, 1, 1.0, 0)];
Data = Fit; Data(64, 3) = Data(64, 3) + 0.2; Data(:, 5) = Melt(T, 70, 1, 1.0, 0);
Tm = reshape([78.2 80 88 88 78 78 77.5 81.5 78 78], [1 2 5]);
StdTm = [78 78.5];
Grouped = [11 4 9 2 7];
[A, R] = ValidateTmValues(T, Fit, Data, Stdf, 0.1, Tm, StdTm, 3, Grouped);
put(fid, 'validate_fit', Fit); put(fid, 'validate_data', Data); put(fid, 'validate_std', Stdf);
put(fid, 'validate_tm', Tm(:)'); put(fid, 'validate_stdtm', StdTm); put(fid, 'validate_grouped', Grouped);
put(fid, 'validate_accepted', A); put(fid, 'validate_rejected', R);
fclose(fid);
