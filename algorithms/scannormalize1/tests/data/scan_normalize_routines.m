% Transcriptions of the scanning normalisation for GNU Octave, used by make_scan_normalize_reference.m: each
% function follows the routine's steps in order with Octave's own left division, median, round and colon ranges.
% Windows out of increasing order are refused; where even a one-point blend does not fit, the weights are 1 up to
% the point before Tmin and 0 from it on.
1;

function [NT, NF, NDF, Err] = ScanningNormalizeFluors(TL, Temps, Fluors)
  Err = ''; [M, K] = size(Fluors); Temps = Temps(:); dT = Temps(2) - Temps(1);
  g = diff(TL(:));
  if any(~(g >= 0)), error('Normalization windows must be given in increasing order of temperature.'); end
  HalfRange = round(min(g) / 2 / dT);
  HalfRange = HalfRange + 1 - rem(HalfRange, 2);
  QuarterRange = (HalfRange + 1) / 2;
  LowTempIndex = find(Temps >= TL(1) & Temps <= TL(2)); LowTempIndex = LowTempIndex(LowTempIndex > 3);
  HighTempIndex = find(Temps >= TL(3) & Temps <= TL(4)); HighTempIndex = HighTempIndex(HighTempIndex < M - 3);
  A = [ones(M, 1) Temps];
  AtA = A(LowTempIndex, :)' * A(LowTempIndex, :); RHS = A(LowTempIndex, :)' * Fluors(LowTempIndex, :);
  LowTempCoefs = AtA \ RHS;
  AtA = A(HighTempIndex, :)' * A(HighTempIndex, :); RHS = A(HighTempIndex, :)' * Fluors(HighTempIndex, :);
  HighTempCoefs = AtA \ RHS;
  Tmax = min(HighTempIndex(end), M - QuarterRange - 1); Tmin = max(LowTempIndex(1), QuarterRange + 1);
  BlendFlag = 1;
  while BlendFlag
    if HalfRange == 1, Xi = -1; else Xi = -1 + (0:HalfRange - 1)' * (2 / (HalfRange - 1)); end
    Blend = (tanh(3 * Xi) + 1) / 2;
    BR = Tmin - QuarterRange; BR(2) = M - BR(1) - HalfRange;
    if all(BR > 0)
      LowBlend = [ones(BR(1), 1); flipud(Blend(:)); zeros(BR(2), 1)]; BlendFlag = 0;
    elseif QuarterRange == 1
      LowBlend = [ones(Tmin - 1, 1); zeros(M - Tmin + 1, 1)]; BlendFlag = 0;
    else
      HalfRange = QuarterRange; QuarterRange = floor((HalfRange + 1) / 2);
    end
  end
  HighBlend = 1 - LowBlend;
  Intersect = (HighTempCoefs(1, :) - LowTempCoefs(1, :)) ./ (LowTempCoefs(2, :) - HighTempCoefs(2, :));
  Singular = find(Intersect > Temps(Tmin) & Intersect < Temps(Tmax));
  if numel(Singular) < K
    LW = A * LowTempCoefs; HW = A * HighTempCoefs;
    NF = (Fluors - HW) ./ (LW - HW); NF(:, Singular) = 0;
    NF = (HighBlend * ones(1, K)) .* NF + LowBlend * ones(1, K); NF(:, Singular) = 0;
  else
    NF = zeros(M, K); Err = 'Normalization cannot be computed';
  end
  R = LowTempIndex(1):HighTempIndex(end);
  NT = Temps(R); NDF = (NF(R + 1, :) - NF(R - 1, :)) / (2 * dT); NF = NF(R, :);
end

function ObjValue = ScanningNormalizeFitObjective(Fluors, dFluors)
  [M, K] = size(Fluors);
  if M == 0 || K == 0, ObjValue = []; return; end
  Coefs = [0; 1; 10; 1; 4; 1] / (M * K); M5 = round(M / 5);
  top = Fluors(1:2*M5, :); bottom = Fluors(M-M5:M, :);
  ObjVector = [sum(dFluors(:) .^ 2), sum(dFluors(dFluors > 0)), abs(sum(Fluors(Fluors > 1) - 1)), ...
               -sum(Fluors(Fluors < 0)), 5 * sum(abs(1 - top(:))), 5 * sum(abs(bottom(:)))];
  MedianFluors = median(Fluors, 2);
  Transition = find(MedianFluors > 0.02 & MedianFluors < 0.98);
  if isempty(Transition), ObjValue = []; return; end
  MedTrans = median(Transition) / M; RangeTrans = numel(Transition) / M;
  Position = ((MedTrans - 0.6) / 0.05) ^ 2; Length = ((RangeTrans - 0.5) / 0.05) ^ 2;
  Diff = abs(sum(max(Fluors, [], 2) - min(Fluors, [], 2))) / M;
  ObjValue = ObjVector * Coefs + Position + Length + Diff;
end

function [TempLimits, TmRange, Negs, Err] = ScanningAutoNormalizeFluors(Temps, Fluors, DFluors)
  TmRange = NaN; Negs = [];
  try
    Err = ''; [M, K] = size(Fluors); dT = mean(diff(Temps));
    HalfDegree = round(max(0.5 / dT, 3)); OneDegree = round(max(1 / dT, 3));
    TwoDegree = round(max(2 / dT, 7)); ThreeDegree = round(max(3 / dT, 10));
    Negs = zeros(1, K); DeltaF = max(Fluors) - min(Fluors);
    Negs(DeltaF < median(DeltaF) / 4) = -1;
    Pos = find(Negs == 0); Fluors = Fluors(:, Pos); DFluors = DFluors(:, Pos);
    if max(DFluors(:)) < abs(min(DFluors(:))), DFluors = -DFluors; end
    ndx = find(Temps > 71); DFluors = DFluors(ndx, :); lowRange = ndx(1); Range = OneDegree;
    PeakRange = [M, lowRange]; [MM, KK] = size(DFluors);
    DFMaxIndex = zeros(MM, KK);
    for m = Range + 1 : MM - Range
      [~, i] = max(DFluors(m - Range : m + Range, :), [], 1);
      DFMaxIndex(m, :) = m - Range + i - 1;
    end
    DFMaxIndex(1:Range, :) = repmat(DFMaxIndex(Range + 1, :), Range, 1);
    DFMaxIndex(MM - Range + 1 : MM, :) = repmat(DFMaxIndex(MM - Range, :), Range, 1);
    Wide = 0; WideN = 0;
    for k = 1:KK
      E = (1:MM)'; D = DFMaxIndex(:, k); S = E + 1;
      while norm(E - S) ~= 0, S = E; E = D(E); end
      Peaks = unique(E); Peaks = Peaks(Peaks > Range + 1 & Peaks < M - Range);
      if isempty(Peaks), Allowed = zeros(0, 1);
      else Heights = DFluors(Peaks, k); Allowed = Peaks(Heights / max(Heights) > 0.35); end
      if numel(Allowed) == 1
        if ~isempty(Wide), Wide = Wide + sum(DFluors(:, k) < 0.5 * DFluors(Allowed, k)); end
      else
        d = diff(Allowed);
        if isempty(d) || isempty(Wide), Wide = []; else Wide = Wide + median(d); end
      end
      WideN = WideN + 1;
      PeakRange(1) = min([PeakRange(1); Allowed + lowRange - 1]);
      PeakRange(2) = max([PeakRange(2); Allowed + lowRange - 1]);
    end
    if ~isempty(Wide), Wide = min(fix(Wide / WideN), TwoDegree); end
    TmRange = Temps(PeakRange); TempRange = TmRange;
    [~, LowT] = min(abs(Temps - TempRange(1)));
    if isempty(Wide), LowT = []; else LowT = max(LowT - Wide, OneDegree + 1); end
    [~, HighT] = min(abs(Temps - TempRange(2))); HighT = min(HighT + OneDegree, M - OneDegree - 1);
    Increment = fix(max(OneDegree, M / 20));
    if isempty(LowT), LowTempRange = [];
    else
      LowTempRange = max(LowT, HalfDegree + 1) : -Increment : max([LowT - ThreeDegree, HalfDegree + 1, 65]);
      if isempty(LowTempRange), LowTempRange = LowT; end
    end
    HighTempRange = min(HighT, M - HalfDegree - 1) : Increment : min(HighT + OneDegree, M - HalfDegree - 1);
    if isempty(HighTempRange), HighTempRange = HighT; end
    TempLimitsIndex = [max(LowT - OneDegree, 1), LowT, HighT, min(HighT + OneDegree, M)];
    TempLimits = Temps(TempLimitsIndex);
    [NT, NF, NDF, E2] = ScanningNormalizeFluors(TempLimits, Temps, Fluors);
    if isempty(E2)
      R = 2:size(NT, 1) - 1; dNF = (NF(R + 1, :) - NF(R - 1, :)) / dT;
      ObjValueMin = ScanningNormalizeFitObjective(NF, dNF);
    else
      ObjValueMin = 2 ^ 52;
    end
    for j = LowTempRange
      LowOuterLimit = j - OneDegree : -Increment : max(j - ThreeDegree, OneDegree);
      for k = HighTempRange
        HighOuterLimit = k + OneDegree : Increment : min(k + ThreeDegree, M - OneDegree);
        for p = LowOuterLimit
          for q = HighOuterLimit
            Try = Temps([p, j, k, q]);
            [NT, NF, NDF, E2] = ScanningNormalizeFluors(Try, Temps, Fluors);
            if ~isempty(E2), continue; end
            R = 2:size(NT, 1) - 1; dNF = (NF(R + 1, :) - NF(R - 1, :)) / dT;
            T_NegFlags = find(sum(NF, 1) == 0); T_Negs = ones(1, size(NF, 2)); T_Negs(T_NegFlags) = -1;
            T_Pos = find(T_Negs == 1);
            ObjValue = ScanningNormalizeFitObjective(NF(:, T_Pos), dNF(:, T_Pos)) + 10 * numel(T_NegFlags);
            if ~isempty(ObjValue) && ~isempty(ObjValueMin) && ObjValue < ObjValueMin
              ObjValueMin = ObjValue; TempLimits = Try;
            end
          end
        end
      end
    end
    [NT, NF, NDF, Err] = ScanningNormalizeFluors(TempLimits, Temps, Fluors);
    NegFlags = find(sum(NF, 1) == 0);
    if ~isempty(NegFlags), Negs(Pos(NegFlags)) = -1; end
  catch e
    Err = sprintf('%s%s', 'Auto-Normalization Error = ', e.message); Negs = [];
    TempLimits = [min(Temps) + 1, min(Temps) + 2, max(Temps) - 2, max(Temps) - 1];
  end
end
