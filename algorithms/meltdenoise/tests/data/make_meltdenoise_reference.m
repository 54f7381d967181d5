% Reference values of libMeltDenoiseVer2.so's smoother, written by GNU Octave with the splines package (run by
% hand from this folder:  octave --no-gui --quiet make_meltdenoise_reference.m  and commit
% meltdenoise_reference.txt). The smoother is transcribed with its grid size and smoothing level as inputs; the
% inputs are made here and written with the results. Each line: name, number of dimensions, sizes, values.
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

function [SmoothedTemps, SmoothedFlors, SmoothedDFlors, MeltNoise] = Smoother(temps, flors, NumPoints, Sensitivity)
  SmoothParam = 0.1 * Sensitivity;
  [M, K] = size(flors);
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

f = fopen('meltdenoise_reference.txt', 'w');
% Four samples, 151 readings each at slightly irregular temperatures (one pair read out of order, one repeated),
% two melting domains, a slope and a ripple; then grid sizes and smoothing levels the analyses use or may try.
T = (55:0.2:85)';
K = 4;
Fs = zeros(151, K); Ts = zeros(151, K);
for k = 1:K
  Ts(:, k) = T + 0.03 * sin(3 * T + k);
  Fs(:, k) = 900 ./ (1 + exp((Ts(:, k) - (74 + k)) / 1.1)) + 300 ./ (1 + exp((Ts(:, k) - 81) / 0.8)) ...
             + 150 - 1.5 * Ts(:, k) + 4 * sin(13 * Ts(:, k) * k);
end
Ts([20 21], 3) = Ts([21 20], 3); Fs([20 21], 3) = Fs([21 20], 3); % read out of order
Ts(60, 2) = Ts(59, 2);                                           % a repeated temperature
put(f, 'in_temps', Ts); put(f, 'in_flors', Fs);
cases = [128 2; 512 1; 200 5; 64 0];
for c = 1:size(cases, 1)
  [st, sf, sd, sn] = Smoother(Ts, Fs, cases(c, 1), cases(c, 2));
  p = sprintf('case%d', c);
  put(f, [p '_args'], cases(c, :));
  put(f, [p '_T'], st); put(f, [p '_F'], sf); put(f, [p '_D'], sd); put(f, [p '_noise'], sn);
end
fclose(f);
