% Reference values of the scanning temperature shift (GNU Octave 7; run by hand from this folder:
%   octave --no-gui --quiet make_scan_tshift_reference.m   and commit scan_tshift_reference.txt).
% Transcriptions of the shift entry (a flat fit window keeps the coarse shift alone; no selected sample gives zero
% columns), of the crossing-temperature search and of the shift objective, applied to normalised synthetic curves
% with offsets. Each line: name, number of dimensions, the sizes, then the values in storage order.
1;
function [ST, SF, SDF, Err, Sample] = ScanningTShift(TempsIn, FlorsIn, ShiftLevel, Call)
  Err = ''; ST = []; SF = []; SDF = []; Sample = [];
  try
    [M, K] = size(FlorsIn); [Mt, Kt] = size(TempsIn);
    if min([M K Mt Kt]) == 0 || M ~= Mt || Kt ~= 1
      Err = sprintf('%s%s\r\n%s', 'Error 6011: ', 'Error occured in Scanning Temperature Shift', 'Incorrect input dimensions');
      return;
    elseif ShiftLevel > 99 || ShiftLevel < 0
      Err = sprintf('%s%s\r\n%s', 'Error 6012: ', 'Error occured in Scanning Temperature Shift', 'Incorrect value of ShiftLevel');
      return;
    end
    if ShiftLevel > 0 && ShiftLevel < 1, ShiftLevel = 100 * ShiftLevel; end
    dT = TempsIn(2) - TempsIn(1);
    if ShiftLevel == 0
      StdCloseTemp = M - 3; SF = FlorsIn;
    else
      Pos_ndx = find(Call > -1); tFlors = sum(abs(FlorsIn(:, Pos_ndx)), 1); Pos_ndx = Pos_ndx(tFlors > 0);
      if isempty(Pos_ndx), ST = TempsIn; SF = zeros(M, K); SDF = zeros(M, K); return; end
      Flors = FlorsIn(:, Pos_ndx); [M, K] = size(Flors); Range = 3;
      StdFlors = median(Flors, 2);
      [~, StdCloseTemp] = min(abs(StdFlors - ShiftLevel));
      StdCloseTemp = max(min(StdCloseTemp, M - Range), Range + 1);
      StdFitTemp = StdCloseTemp - Range : StdCloseTemp + Range;
      StdLinCoef = polyfit(TempsIn(StdFitTemp), StdFlors(StdFitTemp), 1);
      StdLogCoef = polyfit(TempsIn(StdFitTemp), log(StdFlors(StdFitTemp)), 1);
      [~, CloseTemp] = min(abs(Flors - ShiftLevel), [], 1);
      CloseTemp(CloseTemp < Range + 1) = Range + 1; CloseTemp(CloseTemp > M - Range) = M - Range;
      EdgeLength = max(abs(StdCloseTemp - CloseTemp)) + 2;
      LowD = Flors(3, :) - Flors(1, :); HighD = Flors(M, :) - Flors(M - 2, :);
      LowTempFlors = ones(EdgeLength, 1) * Flors(1, :) - (EdgeLength:-1:1)' * LowD;
      HighTempFlors = ones(EdgeLength, 1) * Flors(M, :) - (1:EdgeLength)' * HighD;
      for k = 1:K
        Sample = [LowTempFlors(:, k); Flors(:, k); HighTempFlors(:, k)];
        DeltaT = EdgeLength - (StdCloseTemp - CloseTemp(k));
        Flors(:, k) = Sample(DeltaT + 1 : DeltaT + M);
      end
      T = TempsIn(StdFitTemp); F = Flors(StdFitTemp, :);
      if ShiftLevel < 0.2 && ~any(F(:) <= 0), F = log(F); StdCoef = StdLogCoef; else StdCoef = StdLinCoef; end
      A11 = sum(T .^ 2); A12 = sum(T); A22 = 2 * Range + 1;
      B1 = sum((T * ones(1, K)) .* F, 1); B2 = sum(F, 1); DetA = A11 * A22 - A12 * A12;
      LinCoef = (A22 * B1 - A12 * B2) / DetA; ConstCoef = (A11 * B2 - A12 * B1) / DetA;
      DeltaT = ((StdCoef(1) - LinCoef) * A12 + (StdCoef(2) - ConstCoef) * A22) ./ (LinCoef * A22);
      DeltaT(~isfinite(DeltaT)) = 0;
      [M, K] = size(FlorsIn); SF = zeros(M, K); R = 1:M - 1; DT = ones(M - 1, 1) * (1 + DeltaT / dT);
      SF(R, Pos_ndx) = (1 - DT) .* Flors(R, :) + DT .* Flors(R + 1, :);
      SF(SF > 150) = 150;
    end
    ST = TempsIn;
    SDF = zeros(M, K); SDF(2:M-1, :) = (SF(3:M, :) - SF(1:M-2, :)) / (2 * dT);
    SDF(1, :) = SDF(2, :); SDF(M, :) = SDF(M - 1, :);
    R = StdCloseTemp : M - 3;
    for k = 1:K
      [DMax, i] = max(SDF(R, k)); SDF(R(i):M, k) = DMax;
    end
  catch e
    ST = []; SF = []; SDF = [];
    Err = sprintf('%s%s\r\n%s', 'Error 6430: ', 'Matlab Error occured in Scanning Temperature Shift', e.message);
  end
end
function ShiftTemp = ScanningFindTemp(Temps, Flors, ShiftLevel)
  M = size(Flors, 1); [~, CloseTemp] = min(abs(Flors - ShiftLevel)); CloseTemp = max(min(CloseTemp, M - 2), 3);
  FitTemps = CloseTemp - 2 : CloseTemp + 2; Plin = polyfit(Temps(FitTemps), Flors(FitTemps), 1);
  ShiftTemp = (ShiftLevel - Plin(2)) / Plin(1);
  if abs(ShiftTemp - Temps(CloseTemp)) > abs(Temps(CloseTemp + 1) - Temps(CloseTemp - 1))
    ShiftTemp = Temps(CloseTemp);
  end
end
function E = ScanningFitFunction(Guess, Tau, Sample, SLevel, StdTemp)
  ShiftSample = interp1(Tau, Sample, Tau - Guess, 'cubic');
  E = abs(StdTemp - ScanningFindTemp(Tau, ShiftSample, SLevel));
end

f = fopen('scan_tshift_reference.txt', 'w');
function put(f, name, x)
  x = double(x);
  d = size(x);
  fprintf(f, '%s %d', name, numel(d));
  fprintf(f, ' %d', d);
  fprintf(f, ' %.17g', x(:));
  fprintf(f, '\n');
end
T = (75:0.2:90)'; M = numel(T);
off = [0 0.35 -0.5 0.9 -0.15 0.6];
F = zeros(M, 6);
for k = 1:6
  F(:, k) = 100 ./ (1 + exp((T - 82 - off(k)) / (0.5 + 0.04 * k))) + 0.3 * sin(2.3 * T + k);
end
F(:, 4) = 0;                                 % an all-zero curve is never shifted
Call = [1 1 -1 1 1 1];                       % nor is a sample called -1
put(f, 'run_T', T); put(f, 'run_F', F); put(f, 'run_Call', Call);
[ST, SF, SDF, Err, S] = ScanningTShift(T, F, 50, Call);
put(f, 'l50_SF', SF); put(f, 'l50_SDF', SDF); put(f, 'l50_Sample', S);
[ST, SF, SDF] = ScanningTShift(T, F, 0.2, Call);          % a fraction: 20 %
put(f, 'l20_SF', SF); put(f, 'l20_SDF', SDF);
[ST, SF, SDF] = ScanningTShift(T, F, 0.001, Call);        % 0.1 %: the logarithmic fit
put(f, 'l01_SF', SF); put(f, 'l01_SDF', SDF);
[ST, SF, SDF] = ScanningTShift(T, F, 0, Call);
put(f, 'l0_SDF', SDF);
G = F(:, [1 2 5]); G(:, 2) = 64;                         % a flat curve: a window slope of exactly 0
[ST, SF, SDF] = ScanningTShift(T, G, 50, [1 1 1]);
put(f, 'flat_F', G); put(f, 'flat_SF', SF); put(f, 'flat_SDF', SDF);
put(f, 'find_50', ScanningFindTemp(T, F(:, 1), 50));
put(f, 'find_10', ScanningFindTemp(T, F(:, 2), 10));
put(f, 'find_edge', ScanningFindTemp(T, F(:, 1), 150));
put(f, 'fit_0', ScanningFitFunction(0, T, F(:, 2), 50, 82.1));
put(f, 'fit_03', ScanningFitFunction(0.3, T, F(:, 2), 50, 82.1));
fclose(f);
