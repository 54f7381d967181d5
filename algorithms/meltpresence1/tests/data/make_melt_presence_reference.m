% Reference values of the melt-curve presence call (GNU Octave 7 with package splines; run by hand from this
% folder:   octave --no-gui --quiet make_melt_presence_reference.m   and commit melt_presence_reference.txt).
% The detector is the transcription in the detection routines' amp_detection_routines.m, with a curve of constant
% fluorescence called negative (distance 0, score 1) and the dye chemistry's amplification check on the negated
% even-numbered points plus their column minimum (the per-sample detector with the weights of row 7, which are
% those of row 1). Each line: name, number of dimensions, the sizes, then the values in storage order.
pkg load splines
source('../../../scancore1/detection/tests/data/amp_detection_routines.m');
function [Flag, Dist, Score] = PresenceDetector(Real, Flors, CT, NT, WT, SYBR)
  [Flag, Dist, Score] = MeltCurveDetector(Real, Flors, CT, NT, WT);
  c = find(max(Flors) == min(Flors)); Flag(c) = 1; Dist(c) = 0; Score(c) = 1;
  if SYBR
    [M, K] = size(Flors);
    mn = min(Flors(:)) - sqrt(eps); if mn <= 0, Flors = Flors - 2 * mn; end
    NonNeg = find(Flag ~= 1);
    F = -Flors(2:2:end, NonNeg); F = F + ones(floor(M / 2), 1) * min(F, [], 1);
    w = [3.6596, 31.2528, 3.2644, 1.2167, -125.5088, -0.062, 17.3323, -3.3114, 0.0039, 3.6942]';
    Call = zeros(1, numel(NonNeg));
    for j = 1:numel(NonNeg), Call(j) = Detector(w, F(:, j)); end
    Flag(NonNeg(Call < 1)) = 1;
  end
end
f = fopen('melt_presence_reference.txt', 'w');
function put(f, name, x)
  x = double(x);
  d = size(x);
  fprintf(f, '%s %d', name, numel(d));
  fprintf(f, ' %d', d);
  fprintf(f, ' %.17g', x(:));
  fprintf(f, '\n');
end
T = linspace(60, 95, 71)'; n = 20 * sin(7.3 * T);
Mc = zeros(71, 10);
Mc(:,1) = 8000 * exp(-0.02 * (T - 60)) ./ (1 + exp((T - 82) / 0.8)) + 500 + n;
Mc(:,2) = 6000 * exp(-0.03 * (T - 60)) ./ (1 + exp((T - 78) / 1.0)) + 800 + n;
Mc(:,3) = 5000 * exp(-0.04 * (T - 60)) + 0.5 * n;
Mc(:,4) = 3000 - 20 * (T - 60) + 0.1 * (T - 60).^2 + 0.25 * n;
Mc(:,5) = 4000 * exp(-0.02 * (T - 60)) + 300 * exp(-((T - 80) / 2).^2) + 0.5 * n;
Mc(:,6) = 4000 * exp(-0.02 * (T - 60)) + 120 * exp(-((T - 80) / 2).^2) + 0.5 * n;
Mc(:,7) = 700;
Mc(:,8) = 3000 - 20 * (T - 60);
Mc(:,9) = Mc(:,1);
Mc(:,10) = 4000 - 0.9 * (T - 60).^2 + 150 * exp(-((T - 80) / 2).^2) + 0.5 * n;
Real = Mc; Real(2:2:end, 9) = Real(2:2:end, 9) + 12000;     % a jagged measured curve
put(f, 'melt_curves', Mc); put(f, 'melt_real', Real);
keys = {'Normal', 'SYBR', 'Simple', 'DyvoraPlus', 'Scanning', 'dyvoraplus'};
rows = [0.95 0.59 0.59 0; 1.0 0.83 0.29 1; 1.0 0.59 0.59 0; 0.95 0.98 0.98 0; 0.95 0.8 0.8 0; 0.95 0.59 0.59 0];
for i = 1:numel(keys)
  r = rows(i, :);
  [Fl, Di, Sco] = PresenceDetector(Real, Mc, r(1), r(2), r(3), r(4));
  put(f, ['presence_' keys{i}], [Fl; Di; Sco]);
end
% The detector with its thresholds given: the weak band, and the curvature rule on a weak concave curve.
[Fl, Di, Sco] = PresenceDetector(Real, Mc, 1.0, 0.83, 0.29, 0); put(f, 'detector_weak', [Fl; Di; Sco]);
[Fl, Di, Sco] = PresenceDetector(Real, Mc, 0.95, 0.9, 0.05, 0); put(f, 'detector_curved', [Fl; Di; Sco]);
[Fl, Di, Sco] = PresenceDetector(Real, Mc, 100, 0.9, 0.05, 0); put(f, 'detector_flatter', [Fl; Di; Sco]);
fclose(f);
