% Reference values of the run meta-calling (GNU Octave 7; run by hand from this folder:
% octave-cli make_metacall_reference.m). A transcription of the calling passes and of the crossing-point test
% for valid inputs; writes metacall_reference.txt (one line per array: name, number of dimensions, sizes, values).
1;

function InRange = cp_in_range(CP, CPFlag, CPRange)
  InRange = 0;
  switch CPFlag
    case -1
      if CPRange(1) == 0 && CP < CPRange(2) InRange = 1; end
    case 0
      if CPRange(1) <= CP && CP <= CPRange(2) InRange = 1; end
    case 1
      if CPRange(1) <= Inf && Inf <= CPRange(2) InRange = 1; end
  end
end

function [MetaCall, Control] = meta_call(Position, Target, SampleID, Type, CPRange, CP, CPFlag, ConcRange, Conc, Call)
  Position = Position(:); C = length(Position);
  Target = Target(:); if isempty(Target) Target = ones(C, 1); end
  SampleID = SampleID(:); if isempty(SampleID) SampleID = ones(C, 1); end
  Type = Type(:); CP = CP(:); CPFlag = CPFlag(:); Conc = Conc(:); Call = Call(:);
  for k = 1:C
    if isequal(CPRange(k, :), [0 0]) CPRange(k, :) = [-Inf Inf]; end
    if isequal(ConcRange(k, :), [0 0]) ConcRange(k, :) = [-Inf Inf]; end
  end
  Failure = 4; Success = 3; None = 6; Ignored = 5; Invalid = 2;
  MetaCall = NaN(C, 1); Control = None * ones(C, 1);
  for k = 1:C
    switch Type(k)
      case 0
        MetaCall(k) = Ignored; Control(k) = Ignored;
      case {2, 5}
        MetaCall(k) = Failure;
        if Call(k) == 1 && cp_in_range(CP(k), CPFlag(k), CPRange(k, :)) && ConcRange(k, 1) <= Conc(k) && Conc(k) <= ConcRange(k, 2)
          MetaCall(k) = Success;
        end
      case 4
        if Call(k) == 1 && cp_in_range(CP(k), CPFlag(k), CPRange(k, :)) && ConcRange(k, 1) <= Conc(k) && Conc(k) <= ConcRange(k, 2)
          MetaCall(k) = Success;
        else
          Other = setdiff(find(Position == Position(k)), k);
          if any(Call(Other) == 1) MetaCall(k) = Success; else MetaCall(k) = Failure; end
        end
      case 3
        if Call(k) == -1 MetaCall(k) = Success; else MetaCall(k) = Failure; end
    end
  end
  IntList = find(Type == 4); OtherList = find(Type == 2 | Type == 3 | Type == 5);
  for This = IntList'
    L = OtherList(Target(OtherList) == Target(This) | Target(OtherList) == 0);
    if ~isempty(L)
      if any(MetaCall(L) == Failure) MetaCall(This) = Failure; Control(This) = Failure;
      else Control(This) = Success; end
    end
  end
  for c = OtherList'
    L = intersect(IntList, find(Position == Position(c)));
    if ~isempty(L)
      if any(MetaCall(L) == Failure) MetaCall(c) = Failure; Control(c) = Failure;
      elseif Control(c) == None Control(c) = Success; end
    end
  end
  for This = OtherList'
    L = OtherList((Target(OtherList) == Target(This) | Target(OtherList) == 0) & (SampleID(OtherList) == SampleID(This) | SampleID(OtherList) == 0));
    if any(MetaCall(L) == Failure) MetaCall(This) = Failure; Control(This) = Failure;
    elseif Control(This) == None Control(This) = Success; end
  end
  Pos = find(Type == 2); Neg = find(Type == 3); Ext = find(Type == 5);
  for k = find(Type == 1)'
    A = [Pos(Target(Pos) == Target(k) | Target(Pos) == 0); Neg(Target(Neg) == Target(k) | Target(Neg) == 0); ...
         intersect(IntList, find(Position == Position(k) & (SampleID == SampleID(k) | SampleID == 0))); ...
         Ext(SampleID(Ext) == SampleID(k) | SampleID(Ext) == 0)];
    if isempty(A) MetaCall(k) = Call(k); Control(k) = None;
    elseif all(MetaCall(A) == Success) MetaCall(k) = Call(k); Control(k) = Success;
    else MetaCall(k) = Invalid; Control(k) = Failure; end
  end
end

function put(f, name, a)
  fprintf(f, '%s %d', name, ndims(a)); fprintf(f, ' %d', size(a));
  fprintf(f, ' %.17g', a(:)); fprintf(f, '\n');
end

f = fopen('metacall_reference.txt', 'w');
fprintf(f, '# written by make_metacall_reference.m\n');
% Runs: Position, Channel, ReplicateOf, Target, SampleID, Type, CPRange, CP, CPFlag, ConcRange, Conc, Call.
runs = {};
% A mixed run of two targets: unknowns, positive and negative controls, internal and external controls, an
% ignored curve; one positive control of target 2 fails its range.
runs{end+1} = {'mixed', [1 1 2 2 3 4 5 6 7 8 9 9], ones(1, 12), [-1 -1 -1 -1 2 -1 -1 -1 -1 -1 -1 -1], ...
  [1 2 1 2 1 1 2 0 1 2 1 1], [1 1 2 2 2 1 1 1 1 1 3 3], [1 1 1 1 1 2 2 3 5 0 4 1], ...
  [0 0; 0 0; 0 0; 0 0; 0 0; 20 30; 20 30; 0 0; 0 40; 0 0; 15 25; 0 0], ...
  [24 26 31 22 25 25 31 0 33 12 20 27], [0 0 0 0 0 0 0 0 -1 0 0 0], ...
  [0 0; 0 0; 0 0; 0 0; 0 0; 5 20; 5 20; 0 0; 0 0; 0 0; 0 0; 0 0], ...
  [1 1 1 1 1 10 10 0 3 0 2 5], [1 -1 1 0 1 1 1 -1 1 1 1 1]};
% No controls: every unknown keeps its own call.
runs{end+1} = {'nocontrols', [1 2 3], [1 1 1], [-1 -1 -1], [], [], [1 1 1], zeros(3, 2), [20 0 30], [0 0 0], zeros(3, 2), [0 0 0], [1 -1 0]};
% A failed internal control rescued by another positive curve at its position; a failed one not rescued.
runs{end+1} = {'internal', [1 1 2 2 3], [1 2 1 2 1], [-1 -1 -1 -1 -1], [1 1 1 1 1], [1 1 1 1 1], [4 1 4 1 2], ...
  [20 30; 0 0; 20 30; 0 0; 0 0], [35 22 35 22 25], [0 0 0 0 0], zeros(5, 2), [0 0 0 0 0], [0 1 0 -1 1]};
% Empty Target and SampleID: every control applies to every unknown; a failed negative control.
runs{end+1} = {'everyone', [1 2 3 4], [1 1 1 1], [-1 -1 -1 -1], [], [], [1 1 2 3], zeros(4, 2), [20 21 25 30], [0 0 0 0], zeros(4, 2), [0 0 0 0], [1 0 1 1]};
% An internal control that fails (no other positive curve at its position) fails the negative control measured
% at the same position, and through it the unknowns of its target.
runs{end+1} = {'overwrite', [1 1 2 3], [1 2 1 1], [-1 -1 -1 -1], [1 1 1 2], [1 1 1 1], [3 4 1 1], ...
  [0 0; 20 30; 0 0; 0 0], [0 35 22 24], [0 0 0 0], zeros(4, 2), [0 0 0 0], [-1 0 1 1]};
% A failed negative control of target 0 guards every target; a failed external control of sample identity 0
% guards every sample identity; curves that replicate another position.
runs{end+1} = {'zeros', [1 2 3 4 5 6 6], [1 1 1 1 1 1 1], [-1 -1 -1 -1 -1 3 3], [0 1 2 3 3 1 2], [2 1 1 0 1 1 1], ...
  [3 1 1 5 1 1 1], [0 0; 0 0; 0 0; 0 40; 0 0; 0 0; 0 0], [0 22 23 41 25 26 27], [0 0 0 -1 0 0 0], ...
  zeros(7, 2), [0 0 0 0 0 0 0], [1 1 -1 1 0 1 1]};
for k = 1:numel(runs)
  r = runs{k}; n = r{1};
  names = {'Position', 'Channel', 'ReplicateOf', 'Target', 'SampleID', 'Type', 'CPRange', 'CP', 'CPFlag', 'ConcRange', 'Conc', 'Call'};
  for j = 1:12 put(f, [n '_' names{j}], r{j + 1}); end
  [M, Ctl] = meta_call(r{2}, r{5}, r{6}, r{7}, r{8}, r{9}, r{10}, r{11}, r{12}, r{13});
  put(f, [n '_MetaCall'], M); put(f, [n '_Control'], Ctl);
end
% Random runs: 60 runs of 1 to 14 curves on up to 6 positions, every role, targets and sample identities 0 to 2,
% crossing-point and concentration ranges with and without limits, every crossing-point flag and call.
rand('seed', 120);
pick = @(v) v(1 + floor(rand() * numel(v)));
cpRows = [0 0; 0 0; 20 30; 0 40; 15 35; 0 25];
concRows = [0 0; 0 0; 5 20; 0 10];
NumRandom = 60;
for q = 1:NumRandom
  C = 1 + floor(rand() * 14); P = 1 + floor(rand() * 6);
  Position = 1 + floor(rand(1, C) * P);
  Target = floor(rand(1, C) * 3); SampleID = floor(rand(1, C) * 3);
  Type = zeros(1, C); CPFlag = zeros(1, C); Call = zeros(1, C);
  for k = 1:C
    Type(k) = pick([0 1 1 1 1 1 2 2 3 3 4 4 5 5]); CPFlag(k) = pick([-1 0 0 0 0 0 0 1 2]);
    % Controls mostly behave as their role demands, so that runs both pass and fail.
    if rand() < 0.8 && Type(k) >= 2, Call(k) = 1 - 2 * (Type(k) == 3); else Call(k) = floor(rand() * 3) - 1; end
  end
  CPRange = zeros(C, 2); ConcRange = zeros(C, 2);
  for k = 1:C
    CPRange(k, :) = cpRows(pick(1:rows(cpRows)), :); ConcRange(k, :) = concRows(pick(1:rows(concRows)), :);
  end
  CP = zeros(1, C);
  for k = 1:C CP(k) = pick([0 12 20 22 24.5 26 28 30 33 39.9 40 44]); end
  Conc = zeros(1, C);
  for k = 1:C Conc(k) = pick([0 3 5 8 12 20 25]); end
  runs{end+1} = {sprintf('random%d', q), Position, ones(1, C), -ones(1, C), Target, SampleID, Type, CPRange, CP, ...
    CPFlag, ConcRange, Conc, Call};
end
put(f, 'random_count', NumRandom);
for k = numel(runs) - NumRandom + 1:numel(runs)
  r = runs{k}; n = r{1};
  names = {'Position', 'Channel', 'ReplicateOf', 'Target', 'SampleID', 'Type', 'CPRange', 'CP', 'CPFlag', 'ConcRange', 'Conc', 'Call'};
  for j = 1:12 put(f, [n '_' names{j}], r{j + 1}); end
  [M, Ctl] = meta_call(r{2}, r{5}, r{6}, r{7}, r{8}, r{9}, r{10}, r{11}, r{12}, r{13});
  put(f, [n '_MetaCall'], M); put(f, [n '_Control'], Ctl);
end
% The crossing-point test: one row per case (CP, flag, low, high) and its answer.
t = [25 0 20 30; 31 0 20 30; 20 0 20 30; 30 0 20 30; 39 -1 0 40; 40 -1 0 40; 39 -1 -Inf Inf; 25 0 -Inf Inf; ...
     0 1 -Inf Inf; 0 1 0 40; 25 2 -Inf Inf; 10 -1 5 40];
a = zeros(rows(t), 1);
for i = 1:rows(t) a(i) = cp_in_range(t(i, 1), t(i, 2), t(i, 3:4)); end
put(f, 'cprange_cases', t); put(f, 'cprange_answer', a);
fclose(f);
