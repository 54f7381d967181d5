% Reference values of the amplification and melt-curve detectors, written by GNU Octave 7 (package splines) from
% the transcriptions in amp_detection_routines.m and detection_routines.m (run by hand from this folder:
%   octave --no-gui --quiet make_amp_detection_reference.m   and commit amp_detection_reference.txt).
% Each line: name, number of dimensions, the sizes, then the values in storage order; the inputs are written
% too, so the tests read them from the same file.
pkg load splines
source('detection_routines.m');
source('amp_detection_routines.m');
f = fopen('amp_detection_reference.txt', 'w');
function put(f, name, x)
  x = double(x);
  d = size(x);
  fprintf(f, '%s %d', name, numel(d));
  fprintf(f, ' %d', d);
  fprintf(f, ' %.17g', x(:));
  fprintf(f, '\n');
end
randn('state', 8);
c = (1:40)';
function y = amp(c, cp, e, height, base, slope)
  n = (1 + e) .^ (c - cp);
  y = base + slope * c + height * n ./ (1 + n);
end

% ---- feature scores of single curves (scaled to 0 .. 1 where the detector scales them)
F = zeros(40, 8);
F(:,1) = amp(c, 22, 0.9, 1, 0, 0) + 0.004 * randn(40, 1);
F(:,2) = amp(c, 30, 0.8, 1, 0, 0) + 0.01 * randn(40, 1);
F(:,3) = 0.02 * randn(40, 1);
F(:,4) = (c - 1) / 39 + 0.003 * randn(40, 1);
F(:,5) = 1 - (c - 1) / 39 + 0.01 * randn(40, 1);
F(:,6) = amp(c, 12, 1.0, 1, 0, 0);
F(:,7) = sin(c / 3) + 0.05 * randn(40, 1);
F(:,8) = amp(c, 36, 0.9, 1, 0.1, 0.002) + 0.003 * randn(40, 1);
put(f, 'feature_curves', F);
S = zeros(9, 8);
for k = 1:8
  x = F(:,k);
  S(:,k) = [Change(x); NonLinearity(x); Efficiency(x); BrantTest(x); Noise(x); NoiseSignalRatio(x); Inflection(x)'];
end
put(f, 'feature_scores', S);
put(f, 'feature_short10', [BrantTest(F(1:10,1)) Efficiency(F(1:10,1)) NoiseSignalRatio(F(1:10,1))]);
put(f, 'inflection9', Inflection(F(1:9,2)));
pp = csaps([1 2], [4 7], 0.7, [], [2 1]);
put(f, 'smoothfit_repeated', fnval(pp, [1 1.5 2]));

% ---- screens on a run of curves (raw fluorescence)
R = zeros(40, 8);
R(:,1) = amp(c, 20, 0.9, 3000, 800, 2) + 5 * randn(40, 1);
R(:,2) = amp(c, 33, 0.9, 1500, 700, 1) + 5 * randn(40, 1);
R(:,3) = 900 + 5 * randn(40, 1);
R(:,4) = 600 + 8 * c + 3 * randn(40, 1);
R(:,5) = 1200 - 6 * c + 4 * randn(40, 1);
R(:,6) = amp(c, 8, 1.0, 2000, 500, 0) + 4 * randn(40, 1);
R(:,7) = amp(c, 25, 0.5, 400, 900, 3) + 6 * randn(40, 1);
R(:,8) = 1000 + 500 * exp(-c / 4) + 3 * randn(40, 1);
put(f, 'screen_curves', R);
Sig0 = NaN(1, 8);
Sc = (R - min(R)) ./ (max(R) - min(R));
put(f, 'screen_scaled', Sc);
put(f, 'decreaseall', DecreaseAll(Sc, Sig0));
[K, s] = LinearSignal(R, Sig0); put(f, 'linearsignal_keep', K);
put(f, 'sncall', SNCall(R, Sig0));
[s, fc] = ObviousCall(R, Sig0); put(f, 'obviouscall', s); put(f, 'obviouscall_change', fc);
put(f, 'd2call', D2Call(R, Sig0));
cps = zeros(2, 8);
for k = 1:8, [cps(1,k), cps(2,k)] = CPScore(c, smooth12(R(:,k)), 1); end
put(f, 'cpscore', cps);

% ---- spike filter and boundary test
x = R(:,1); x(17) = x(17) + 400; x(30) = x(30) - 300;
sm = csaps(c, x, 0.3, c); nm = 2 * norm(x - sm) / 40;
[y, ch] = FilterOutliers(c, x, sm, nm);
put(f, 'filter_in', x); put(f, 'filter_out', y); put(f, 'filter_changed', ch); put(f, 'filter_smooth', sm);
put(f, 'filter_noise', nm);
B = zeros(2, 8);
for k = 1:8
  v = R(:,k); v = (v - min(v)) / (max(v) - min(v)); [B(1,k), B(2,k)] = BoundaryCp(v);
end
put(f, 'boundary', B);

% ---- saturating fit, dfdt and the projection
z = zeros(40, 1); z(1) = 0.001;
for n = 1:39, z(n+1) = z(n) + 0.8 * z(n) * (1 - z(n)); end
z = (z - min(z)) / (max(z) - min(z));
[Fit, a, Cp, s] = SaturatingFit(z);
put(f, 'satfit_logistic', [a s Cp]); put(f, 'satfit_logistic_fit', Fit);
[Fit, a, Cp, s] = SaturatingFit(Sc(:,1));
put(f, 'satfit_noisy', [a s Cp]); put(f, 'satfit_noisy_fit', Fit);
[V, dV] = dfdt(0.01, 0.7, Sc(:,1)); put(f, 'dfdt', [V dV]);
P = zeros(6, 8);
for k = 1:8, [~, e, cp] = ProjectF(R(:,k)); P(:,k) = [e cp 0]'; end
put(f, 'projectf', P(1:5,:));

% ---- the detectors
[Call, Score, Early] = Detector2(R);
put(f, 'detector2', [Call; Score; Early]);
w = [3.6596, 31.2528, 3.2644, 1.2167, -125.5088, -0.062, 17.3323, -3.3114, 0.0039, 3.6942]';
D = zeros(3, 8);
for k = 1:8, [D(1,k), D(2,k), D(3,k)] = Detector(w, R(:,k)); end
put(f, 'detector', D);

% Borderline curves: small rises over noise, many of them left to the scores and the fit.
randn('state', 11); Bd = zeros(40, 40);
for t = 1:40
  h = 30 + 200 * rand(); cp = 22 + 16 * rand(); e = 0.3 + 0.6 * rand(); nz = 2 + 4 * rand();
  Bd(:,t) = amp(c, cp, e, h, 900, 0.5 * randn()) + nz * randn(40, 1);
end
put(f, 'border_curves', Bd);
[Call, Score, Early] = Detector2(Bd);
put(f, 'border_detector2', [Call; Score; Early]);
D = zeros(3, 40);
for k = 1:40, [D(1,k), D(2,k), D(3,k)] = Detector(w, Bd(:,k)); end
put(f, 'border_detector', D);
P = zeros(5, 40);
for k = 1:40, [~, e, cp] = ProjectF(Bd(:,k)); P(:,k) = [e cp]'; end
put(f, 'border_projectf', P);

% ---- melt curves: transitions over exponential backgrounds, and backgrounds alone
T = linspace(60, 95, 71)';
Mc = zeros(71, 6);
Mc(:,1) = 8000 * exp(-0.02 * (T - 60)) ./ (1 + exp((T - 82) / 0.8)) + 500 + 20 * randn(71, 1);
Mc(:,2) = 6000 * exp(-0.03 * (T - 60)) ./ (1 + exp((T - 78) / 1.0)) + 800 + 20 * randn(71, 1);
Mc(:,3) = 5000 * exp(-0.04 * (T - 60)) + 10 * randn(71, 1);
Mc(:,4) = 3000 - 20 * (T - 60) + 0.1 * (T - 60).^2 + 5 * randn(71, 1);
Mc(:,5) = 4000 * exp(-0.02 * (T - 60)) + 300 * exp(-((T - 80) / 2).^2) + 10 * randn(71, 1);
Mc(:,6) = 2000 * exp(-0.03 * (T - 60)) + 200 * randn(71, 1);
put(f, 'melt_curves', Mc);
[Fl, Di, Sco] = MeltCurveDetector(Mc, Mc, 0.95, 0.59, 0.59); put(f, 'melt_normal', [Fl; Di; Sco]);
[Fl, Di, Sco] = MeltCurveDetector(Mc, Mc, 1.0, 0.83, 0.29); put(f, 'melt_sybr', [Fl; Di; Sco]);
fclose(f);
