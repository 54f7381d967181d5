% Reference values of the endpoint genotyping steps (GNU Octave 7; run by hand from this folder:
% octave-cli make_endpoint_reference.m). Transcriptions of the angular sweep with both peak pickers (grid angles
% outside the sweep's nodes carry the window sum 0), the three-class line search, the negative cutoff, the class
% assignment and the standards check with its message. Writes endpoint_reference.txt: one line per array (name,
% number of dimensions, sizes, values in storage order; texts as character codes).
1;

function [N, Loc] = localMinA(X, L)
  M = length(X); N = 0; Loc = []; i = 1;
  while X(i) == X(i + 1) && i < M - 1
    i = i + 1;
  end
  Start = i;
  while i < M
    isLocalMax = true;
    if i ~= Start
      for k = max(1, i - L):max(0, i - 1)
        if X(i) <= X(k) isLocalMax = false; end
      end
    end
    for k = min(M, i + 1):min(M, i + L)
      if X(i) < X(k) isLocalMax = false; end
    end
    if isLocalMax
      N = N + 1; Loc(N) = i; i = i + L;
    else
      i = i + 1;
    end
  end
end

function [N, Loc] = localMinB(X, L)
  M = length(X); N = 0; Loc = []; i = 1;
  while i < M
    low = max(1, i - L); high = min(M, i + L); isLocalMax = true; IsEqual = false;
    for k = low:high
      if X(i) < X(k) isLocalMax = false; end
      if X(i) == X(k) && k ~= i IsEqual = true; end
    end
    if isLocalMax && IsEqual
      k = i + 1;
      while k <= M && X(k) == X(i)
        k = k + 1;
      end
      high = min(M, k + L); isLocalMax = true;
      for j = k + 1:high
        if X(j) > X(k) isLocalMax = false; end
      end
      if isLocalMax i = round((i + k) / 2); end
    end
    if isLocalMax
      N = N + 1; Loc(N) = i; i = high + 1;
    else
      i = i + 1;
    end
  end
end

function [ModeSeparation, MaxLoc, XCut, YCut, Sweep, Edges, MinAngle, MaxAngle, Wid] = CalcSweep(ThetaPos, RPos, NumSweepPoints, NumPeaks, Chemistry)
  M = length(ThetaPos); MinAngle = min(ThetaPos); MaxAngle = max(ThetaPos); XCut = NaN; YCut = NaN;
  if Chemistry > 0
    MinWid = 0.05; MaxWid = 0.5; Expect = 3; Basis = MaxAngle; Lower = 10;
    CombEdges = [0, pi / 2];
  else
    MinWid = 0.1; MaxWid = 0.5; Expect = 5.5; Basis = MaxAngle - MinAngle; Lower = 13;
    CombEdges = MinAngle + ((MaxAngle - MinAngle) * (0:NumSweepPoints)) / NumSweepPoints;
  end
  Wid = Basis * min(max(MinWid, Expect / M), MaxWid);
  ModeSeparation = min(NumSweepPoints / 5, max(Lower, round(0.07 * NumSweepPoints / (MaxAngle - MinAngle))));
  if Chemistry > 0
    YCut = 50 * pi / 180; XCut = 40 * pi / 180;
  end
  if Wid < 2^-52
    MinAngle = min(ThetaPos) - pi / 4; MaxAngle = min(ThetaPos) + pi / 4; Wid = pi / 4;
  end
  TempEdges = unique([CombEdges(:); ThetaPos(:) + Wid / 2; ThetaPos(:) - Wid / 2])';
  N = length(TempEdges);
  Edges1 = (TempEdges(2:N) + TempEdges(1:N - 1)) / 2;
  Sweep1 = zeros(size(Edges1));
  for i = 1:N - 1
    idx = find(Edges1(i) - Wid / 2 <= ThetaPos & ThetaPos < Edges1(i) + Wid / 2);
    s = 0;
    for k = idx(:)'
      s = s + RPos(k);
    end
    Sweep1(i) = s;
  end
  k = 0:NumSweepPoints - 1;
  if Chemistry > 0
    Edges = (pi / 2 * k) / NumSweepPoints;
  else
    Edges = min(Edges1) + ((max(Edges1) - min(Edges1)) * k) / (NumSweepPoints - 1);
  end
  Sweep = interp1(Edges1, Sweep1, Edges, 'linear');
  Sweep(isnan(Sweep) & (Edges < Edges1(1) | Edges > Edges1(end))) = 0;
  Sweep = Sweep(:);
  if Chemistry > 0
    [N, MaxLoc] = localMinA(Sweep, ModeSeparation);
  else
    [N, MaxLoc] = localMinB(Sweep, ModeSeparation);
  end
  if N > NumPeaks
    [~, o] = sort(Sweep(MaxLoc));
    MaxLoc = sort(MaxLoc(o(end - NumPeaks + 1:end)));
  end
end

function Lines = FindLines(Edges, Sweep, sr, L)
  PW = [1 1.1 1]; M = length(Edges); PS = zeros(3, M); MS = zeros(3, M);
  for c = 1:3
    s1 = sr(c, 1); s2 = sr(c, 2); s3 = sr(c, 3); s4 = sr(c, 4);
    if s2 > s1
      for x = s1:s2 MS(c, x) = 1 - (s2 - x) / (s2 - s1); end
    end
    if s4 > s3
      for x = s3:s4 MS(c, x) = 1 - (x - s3) / (s4 - s3); end
    end
    if s3 > s2
      for x = s2:s3
        PS(c, x) = PW(c) * (1 - 2 * abs(x - (s2 + s3) / 2) / (s3 - s2)); MS(c, x) = 1;
      end
    end
  end
  A = MS .* repmat(Sweep(:)', 3, 1) + PS;
  Max2 = zeros(2, M); Max3 = zeros(2, M);
  for j = 1:L Max2(1, j) = A(2, j); Max2(2, j) = -1; end
  for j = L + 1:M
    [v, i] = max(A(1, 1:j - L) + A(2, j)); Max2(1, j) = v; Max2(2, j) = i;
  end
  for k = 1:2 * L Max3(1, k) = A(3, k); Max3(2, k) = -1; end
  for k = 2 * L + 1:M
    [v, j] = max(Max2(1, L + 1:k - L) + A(3, k)); Max3(1, k) = v; Max3(2, k) = j + L;
  end
  [Best1, BestK] = max(Max3(1, :)); [Best2, BestJ] = max(Max2(1, :)); [Best3, BestI] = max(A(1, :));
  if Best3 > Best1 && Best3 > Best2
    Lines = [tan(Edges(BestI)) 0; -1 0; -1 0];
  elseif Best2 > Best1
    BestI = Max2(2, BestJ);
    if BestI < 0
      Lines = [-1 0; tan(Edges(BestJ)) 0; -1 0];
    else
      Lines = [tan(Edges(BestI)) 0; tan(Edges(BestJ)) 0; -1 0];
    end
  else
    BestJ = Max3(2, BestK);
    if BestJ < 0
      Lines = [-1 0; -1 0; tan(Edges(BestK)) 0];
    else
      BestI = Max2(2, BestJ);
      if BestI < 0
        Lines = [-1 0; tan(Edges(BestJ)) 0; tan(Edges(BestK)) 0];
      else
        Lines = [tan(Edges(BestI)) 0; tan(Edges(BestJ)) 0; tan(Edges(BestK)) 0];
      end
    end
  end
  if BestI > 0 && BestJ > 0 && BestI <= BestJ
    valley = min(Sweep(BestI:BestJ));
    if valley >= Sweep(BestI) Lines(1, 1) = -1; elseif valley >= Sweep(BestJ) Lines(2, 1) = -1; end
  end
  if BestK > 0 && BestJ > 0 && BestJ <= BestK
    valley = min(Sweep(BestJ:BestK));
    if valley >= Sweep(BestK) Lines(3, 1) = -1; elseif valley >= Sweep(BestJ) Lines(2, 1) = -1; end
  end
end

function sr = Windows(Edges, SearchRange)
  sr = ones(3, 4); P = length(Edges);
  for c = 1:3
    b = (pi / 2) * SearchRange(c, :);
    for col = 1:2
      f = find(Edges < b(col)); if isempty(f) sr(c, col) = 1; else sr(c, col) = f(end); end
    end
    for col = 3:4
      f = find(Edges >= b(col)); if isempty(f) v = P + 1; else v = f(1); end
      sr(c, col) = v - 1;
    end
    sr(c, 3) = max(1, sr(c, 3));
  end
end

function RModeCutoff = EPFindNegCutoff(R)
  Range = max(R) - min(R); NegSpace = Range * 0.05; RModeCutoff = min(min(R), 0); M = numel(R);
  SearchPoints = min(R) + 0.5 * Range * (1:50) / 50;
  i = 1; found = 0;
  while i < 50 && ~found
    idxNeg = find(R <= SearchPoints(i));
    idxSpace = find(R > SearchPoints(i) & R < SearchPoints(i) + NegSpace);
    stdNeg = std(R(idxNeg));
    if stdNeg < Range * 0.08 && length(idxSpace) < min([M * 0.1, 10, length(idxNeg) * 0.5])
      RModeCutoff = SearchPoints(i) + NegSpace / 2; found = 1;
    end
    i = i + 1;
  end
end

function [Call, Score] = EPCalcClassFromLine(InLines, FlorX, FlorY, NegCutoff, R, Theta, DoUnknowns, UnknownCutoff)
  M = length(FlorX); LineIndex = find(InLines(:, 1) > -1); Lines = InLines(LineIndex, :);
  NumClasses = size(Lines, 1);
  if NumClasses == 0
    Call = zeros(M, 1); Score = ones(M, 1); return;
  end
  s = Lines(:, 1);
  LF = (1 + 1 ./ (s .* s)) ./ ((s + 1 ./ s) .* (s + 1 ./ s));
  LF(s < 2^-52) = 1; LF = sqrt(LF)';
  YDist = abs(repmat(FlorY, 1, NumClasses) - FlorX * s' - ones(M, 1) * Lines(:, 2)');
  Dist = YDist .* repmat(LF, M, 1);
  Score = zeros(M, 1);
  if NumClasses == 1
    Call = LineIndex(1) * ones(M, 1);
  else
    [~, I] = min(Dist, [], 2); Call = LineIndex(I); Call = Call(:);
  end
  if DoUnknowns > 0
    DistWithNeg = [Dist, max(0, R - NegCutoff)];
    SortedDist = sort(DistWithNeg, 2);
    Score = 1 - SortedDist(:, 1) ./ SortedDist(:, 2);
    Score(SortedDist(:, 2) < 2^-52) = 1;
    Call(Score < UnknownCutoff) = 0;
  end
  Call(R < NegCutoff) = 4; Score(R < NegCutoff) = 0;
end

function PosList = CreateErrorMsg(msg, idx, SampleNames)
  if isempty(idx)
    PosList = msg;
  else
    PosList = sprintf('%s: %s', msg, SampleNames(idx(1), :));
    for j = 2:length(idx)
      PosList = sprintf('%s, %s', PosList, SampleNames(idx(j), :));
    end
  end
end

function [code, ErrMsg] = CheckStandards(Call, StdClass, SampleNames)
  code = 0; ErrMsg = '';
  idx = find(StdClass > 0 & StdClass < 4 & (Call == 0 | Call == 4));
  if ~isempty(idx) code = 1; ErrMsg = CreateErrorMsg('6280: Standards were called negative or unknown', idx, SampleNames); return; end
  idx = find(StdClass == 4 & Call < 4);
  if ~isempty(idx) code = 2; ErrMsg = CreateErrorMsg('6281: Negative controls were called positive', idx, SampleNames); return; end
  for i = 1:3
    idx = find(StdClass > 0 & StdClass < 4 & Call == i);
    if length(unique(StdClass(idx))) > 1
      code = 3; ErrMsg = CreateErrorMsg('6282: Conflicting Standards called in same group', idx, SampleNames); return;
    end
  end
  for i = 1:3
    idx = find(StdClass == i & Call >= 1 & Call <= 3);
    if length(unique(Call(idx))) > 1
      code = 4; ErrMsg = CreateErrorMsg('6283: Common Standards called in different groups', idx, SampleNames); return;
    end
  end
end

function put(f, name, a)
  if ischar(a) a = double(a); end
  fprintf(f, '%s %d', name, ndims(a)); fprintf(f, ' %d', size(a)); fprintf(f, ' %.17g', a(:)); fprintf(f, '\n');
end

% A made run in polar form: three clusters at 12, 45 and 76 degrees of unequal size with scatter, and negatives
% near the origin (deterministic scatter from sines).
th = []; r = [];
specs = [12 40 0.9; 45 25 0.7; 76 15 0.8];
for c = 1:3
  n = specs(c, 2);
  for k = 1:n
    th(end + 1, 1) = (specs(c, 1) + 2.5 * sin(1.7 * k + c)) * pi / 180;
    r(end + 1, 1) = specs(c, 3) * (1 + 0.12 * sin(2.3 * k + 0.5 * c));
  end
end
for k = 1:8
  th(end + 1, 1) = (10 + 70 * (k - 1) / 7) * pi / 180; r(end + 1, 1) = 0.02 + 0.004 * sin(k);
end
f = fopen('endpoint_reference.txt', 'w');
fprintf(f, '# written by make_endpoint_reference.m\n');
put(f, 'run_Theta', th); put(f, 'run_R', r);
cut = EPFindNegCutoff(r); put(f, 'run_Cutoff', cut);
sel = find(r > cut);
[ms, ml, xc, yc, sw, ed, mn, mx, wd] = CalcSweep(th(sel), r(sel), 180, 3, 1);
put(f, 'sweep1_ModeSeparation', ms); put(f, 'sweep1_MaxLoc', ml); put(f, 'sweep1_Sweep', sw); put(f, 'sweep1_Edges', ed);
put(f, 'sweep1_MinAngle', mn); put(f, 'sweep1_MaxAngle', mx); put(f, 'sweep1_Wid', wd);
[ms, ml, xc, yc, sw, ed, mn, mx, wd] = CalcSweep(th(sel), r(sel), 180, 3, 0);
put(f, 'sweep2_ModeSeparation', ms); put(f, 'sweep2_MaxLoc', ml); put(f, 'sweep2_Sweep', sw); put(f, 'sweep2_Edges', ed);
put(f, 'sweep2_MinAngle', mn); put(f, 'sweep2_MaxAngle', mx); put(f, 'sweep2_Wid', wd);
% The three-class search on the second sweep with both chemistries' windows.
SRV = [0 0 46 47; 20 25 60 65; 35 40 90 90] / 90; SRH = [0 0 44 45; 35 40 68 69; 55 60 90 90] / 90;
srv = Windows(ed, SRV); srh = Windows(ed, SRH);
put(f, 'find_srV', srv); put(f, 'find_srH', srh);
put(f, 'find_LinesV', FindLines(ed, sw, srv, ms)); put(f, 'find_LinesH', FindLines(ed, sw, srh, ms));
% A sweep with a single peak inside class 3's window.
single = zeros(180, 1); single(150:160) = [1 2 3 4 5 6 5 4 3 2 1]';
put(f, 'single_Sweep', single); put(f, 'single_Lines', FindLines(ed, single, srh, 20));
% All angles at least half a window above 0: the first sweep's lowest grid angles lie below the first node.
th2 = th(sel) + 15 * pi / 180; th2(th2 > 88 * pi / 180) = 88 * pi / 180;
[ms, ml, xc, yc, sw, ed, mn, mx, wd] = CalcSweep(th2, r(sel), 180, 3, 1);
put(f, 'high_Theta', th2); put(f, 'high_R', r(sel)); put(f, 'high_MaxLoc', ml); put(f, 'high_Sweep', sw);
% Class assignment: lines at the cluster centres, samples in Cartesian form.
X = r .* cos(th); Y = r .* sin(th);
lines = [tan(12 * pi / 180) 0; tan(45 * pi / 180) 0; tan(76 * pi / 180) 0];
[call, score] = EPCalcClassFromLine(lines, X, Y, cut, r, th, 1, 0.6);
put(f, 'class_X', X); put(f, 'class_Y', Y); put(f, 'class_Lines', lines); put(f, 'class_Call', call); put(f, 'class_Score', score);
lines2 = [-1 0; 0.5 0; -0.5 0];
[call, score] = EPCalcClassFromLine(lines2, X, Y, cut, r, th, 1, 0.54);
put(f, 'class2_Lines', lines2); put(f, 'class2_Call', call); put(f, 'class2_Score', score);
% Standards: the names padded to one width.
names = char('A1', 'B12', 'C3', 'H10');
calls = [1; 2; 3; 4];
cases = {[1; 0; 0; 0], [2; 0; 0; 4], [1; 2; 0; 0], [1; 2; 3; 4], [0; 0; 0; 4], [1; 0; 1; 0]};
cc = {[1; 0; 3; 4], [4; 2; 3; 1], [1; 1; 3; 4], calls, [1; 2; 3; 0], [1; 2; 3; 4]};
for k = 1:numel(cases)
  [code, msg] = CheckStandards(cc{k}, cases{k}, names);
  put(f, sprintf('std%d_Call', k), cc{k}); put(f, sprintf('std%d_StdClass', k), cases{k});
  put(f, sprintf('std%d_code', k), code); put(f, sprintf('std%d_msg', k), msg);
end
put(f, 'std_Names', names);
fclose(f);
