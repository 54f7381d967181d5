% Reference values of the scanning routines of ScanCore1, written by GNU Octave with the splines package (run
% by hand from this folder:  octave --no-gui --quiet make_scanning_reference.m  and commit
% scanning_reference.txt). The routines are transcribed below from their descriptions; the inputs are made here
% and written with the results, so the tests read both. Each line: name, number of dimensions, sizes, values.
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

% Melting curves on 128 points from 60 to 95 degrees: sigmoid falls at the given Tm values, a slope and a
% deterministic ripple; the derivative by central differences.
function [T, F, D] = curves(tms, widths, amps, ripple)
  T = linspace(60, 95, 128)';
  K = size(tms, 2);
  F = zeros(128, K);
  for k = 1:K
    for p = 1:size(tms, 1)
      if tms(p, k) > 0
        F(:, k) = F(:, k) + amps(p, k) ./ (1 + exp((T - tms(p, k)) / widths(p, k)));
      end
    end
    F(:, k) = F(:, k) + 0.2 - 0.002 * (T - 60) + ripple * sin(7 * T + k);
  end
  D = zeros(128, K);
  D(2:127, :) = (F(3:128, :) - F(1:126, :)) / (2 * (T(2) - T(1)));
  D(1, :) = D(2, :); D(128, :) = D(127, :);
end

f = fopen('scanning_reference.txt', 'w');

% ---- noise filter
flt = struct('flors', {}, 'noise', {}, 'call', {});
Fl = [zeros(1, 5); 1 2 4 10 1];
flt(1).flors = Fl; flt(1).noise = [0.1; 0.2; 1.5; 1.6; 6.0] .* [1; 2; 4; 10; 1]; flt(1).call = [1 1 0 1 -1];
flt(2).flors = [0 0 0; 1 1 1]; flt(2).noise = [0.3; 0.2; 0.1]; flt(2).call = [1; 1; 1];
flt(3).flors = [zeros(1, 12); 1 + mod(1:12, 4); 0.5 * ones(1, 12)]; flt(3).noise = (1:12)' / 3; flt(3).call = ones(12, 1);
flt(4).flors = [0 0; 1 2]; flt(4).noise = [9; 1]; flt(4).call = [1 1];
for c = 1:numel(flt)
  put(f, sprintf('snr%d_flors', c), flt(c).flors);
  put(f, sprintf('snr%d_noise', c), flt(c).noise);
  put(f, sprintf('snr%d_call', c), flt(c).call);
  put(f, sprintf('snr%d_out', c), SNRNegativeFilter(flt(c).flors, flt(c).noise, flt(c).call));
end

% ---- crossings
S = [3 1 0 -2 -1 0.5 2 2 -1 0];
tt = 0.5 * (1:10) + 60;
[i1, t1] = crossing2(S); put(f, 'cross1_S', S); put(f, 'cross1_ind', i1); put(f, 'cross1_t0', t1);
[i2, t2] = crossing2(S, tt, 0.25, struct('interpolation', 'linear'));
put(f, 'cross2_t', tt); put(f, 'cross2_ind', i2); put(f, 'cross2_t0', t2);
[i3, t3] = crossing2(S', tt', 1, struct('interpolation', 'linear'));
put(f, 'cross3_ind', i3); put(f, 'cross3_t0', t3);

% ---- offsets: one plate of 24 two-peak curves, one of 6 curves with a second peak above the main one, one of
% 12 single-peak curves with a ripple
tms = [78 + 0.3 * mod(0:23, 5); 86 + 0.2 * mod(0:23, 3)];
[T, F, D] = curves(tms, 0.8 * ones(2, 24), [0.7 * ones(1, 24); 0.3 * ones(1, 24)], 0.001);
cases = {T, F, D};
tms2 = [80 80.5 81 79.5 80 80.2; 89 89.5 90 88.5 89 89.2];
[T2, F2, D2] = curves(tms2, [0.9 * ones(1, 6); 0.6 * ones(1, 6)], [0.85 * ones(1, 6); 0.15 * ones(1, 6)], 0.0005);
tms3 = 70 + 0.5 * (0:11);
[T3, F3, D3] = curves(tms3, 1.1 * ones(1, 12), ones(1, 12), 0.003);
plates = {{T, F, D}, {T2, F2, D2}, {T3, F3, D3}};
for p = 1:3
  [T, F, D] = plates{p}{:};
  put(f, sprintf('off%d_T', p), T); put(f, sprintf('off%d_F', p), F); put(f, sprintf('off%d_D', p), D);
  for flag = 0:2
    [h, mp, mz] = TempOffsetHigh2(T, F, D, flag);
    put(f, sprintf('off%d_high%d', p, flag), [h mp mz]);
    [l, np, nz] = TempOffsetLow2(T, F, D, flag);
    put(f, sprintf('off%d_low%d', p, flag), [l np nz]);
  end
end

% ---- melt smoother: 151 irregular temperatures per curve, repeated readings, one shared column
T = (55:0.2:85)';
K = 5;
Fs = zeros(151, K); Ts = zeros(151, K);
for k = 1:K
  Ts(:, k) = T + 0.03 * sin(3 * T + k);
  Fs(:, k) = 1000 ./ (1 + exp((Ts(:, k) - (75 + k)) / 1.2)) + 200 - 2 * Ts(:, k) + 5 * sin(11 * Ts(:, k) * k);
end
Ts(40, 2) = Ts(39, 2); % a repeated temperature
Fs(:, 4) = 321;        % a flat curve
[st, sf, sd, sn] = MeltSmoother(Ts, Fs);
put(f, 'smooth1_temps', Ts); put(f, 'smooth1_flors', Fs);
put(f, 'smooth1_T', st); put(f, 'smooth1_F', sf); put(f, 'smooth1_D', sd); put(f, 'smooth1_noise', sn);
[st, sf, sd, sn] = MeltSmoother(T, Fs(:, [1 3]));
put(f, 'smooth2_temps', T); put(f, 'smooth2_flors', Fs(:, [1 3]));
put(f, 'smooth2_T', st); put(f, 'smooth2_F', sf); put(f, 'smooth2_D', sd); put(f, 'smooth2_noise', sn);
fclose(f);
