% Reference values of the crossing-point routines, written by GNU Octave 7 from the transcriptions in
% detection_routines.m (run by hand from this folder:  octave --no-gui --quiet make_detection_reference.m  and
% commit detection_reference.txt). Each line: name, number of dimensions, the sizes, then the values in storage
% order. The curves themselves are written too, so the tests read their inputs from the same file.
source('detection_routines.m');
f = fopen('detection_reference.txt', 'w');
function put(f, name, x)
  x = double(x);
  d = size(x);
  fprintf(f, '%s %d', name, numel(d));
  fprintf(f, ' %d', d);
  fprintf(f, ' %.17g', x(:));
  fprintf(f, '\n');
end

% ---- amplification curves: logistic growth over 40 cycles with a sloped background and fixed noise
randn('state', 42);
c = (1:40)';
function y = amp(c, cp, e, height, base, slope)
  n = (1 + e) .^ (c - cp);
  y = base + slope * c + height * n ./ (1 + n);
end
% Ten-fold dilutions at three efficiencies: the most concentrated sample crosses near cycle 16.
E = [0.9 1.0 1.1]; dil = 0:4;
D = zeros(40, numel(E) * numel(dil)); k = 0;
for e = E
  for d = dil
    k = k + 1;
    cp = 16 + d / log10(1 + e);
    D(:,k) = amp(c, cp, e, 4000, 500 + 10 * k, 1.5) + 4 * randn(40, 1);
  end
end
put(f, 'dilution_curves', D);
put(f, 'dilution_log10', repmat(-dil, 1, numel(E)));
put(f, 'dilution_cp', CPFinder2(repmat(c, 1, size(D, 2)), D));

% A mixed plate: a clear curve, a late one, one still rising at the end, an early riser, a flat noisy well and a
% straight drift.
P = zeros(40, 6);
P(:,1) = amp(c, 22, 0.95, 3000, 800, 2) + 3 * randn(40, 1);
P(:,2) = amp(c, 33, 0.95, 3000, 800, 2) + 3 * randn(40, 1);
P(:,3) = amp(c, 41, 0.95, 3000, 800, 2) + 1 * randn(40, 1);
P(:,4) = amp(c, 9, 0.95, 3000, 800, 2) + 3 * randn(40, 1);
P(:,5) = 1000 + 5 * randn(40, 1);
P(:,6) = 700 + 12 * c + 2 * randn(40, 1);
C = repmat(c, 1, 6);
put(f, 'plate_curves', P);
put(f, 'plate_cp', CPFinder2(C, P));

% ---- preparation, saturation and checks on the mixed plate
[Fx, Fraw, Fy, F1y, F2y, BGStart, BGStop, AllSD] = Cache_Prepare(C, P);
put(f, 'prep_Fraw', Fraw); put(f, 'prep_Fy', Fy); put(f, 'prep_F1y', F1y); put(f, 'prep_F2y', F2y);
put(f, 'prep_BGStart', BGStart); put(f, 'prep_BGStop', BGStop); put(f, 'prep_AllSD', AllSD);
[sat, sn] = ScaleSample(P); put(f, 'scale_sat', sat); put(f, 'scale_sn', sn);
[sat, sn] = ScaleSample(D); put(f, 'scale_sat_dilution', sat); put(f, 'scale_sn_dilution', sn);
[dS, dE, en] = dydt(0.5 * ones(1, 6), 0.7, 0.25, P / max(P(:))); put(f, 'dydt', [dS dE en]);
mm = zeros(6, 5); pulse = zeros(6, 3); sig = zeros(1, 6);
for i = 1:6
  [a, b, cc, d, e] = CalculateMinMax(Fy(:,i), F1y(:,i), F2y(:,i)); mm(i,:) = [a b cc d e];
  [r, s, p] = FitF2Pulse(Fx(:,i), F2y(:,i), e); pulse(i,:) = [r s p];
  sig(i) = CheckSignificance(Fx(:,i), Fraw(:,i), Fy(:,i), F1y(:,i), F2y(:,i), BGStart(i), BGStop(i), AllSD);
end
put(f, 'minmax', mm); put(f, 'pulse', pulse); put(f, 'significance', sig);
[sy, sp, spp] = PseudoSavitzkyGolay(c, P(:,1), 2, 9); put(f, 'psg_sY', sy); put(f, 'psg_sYp', sp); put(f, 'psg_sYpp', spp);
put(f, 'snr', [SampledSNRatio(P(1:10,5)) SampledSNRatio(P(15:25,1)) SampledSNRatio(zeros(5,1))]);
put(f, 'against_max', CheckAgainstMaximum(C, P, [30 39 39 30 38 20]));

% ---- filters of the spline method on the clear curve
y = P(:,1);
put(f, 'expand', ExpandArray(y));
put(f, 'contract', ContractArray(ExpandArray(y), 40));
put(f, 'fourier_threshold_0', FourierSmoothingThreshhold(y, 0));
put(f, 'fourier_threshold_005', FourierSmoothingThreshhold(y, 0.05));
put(f, 'fourier_nodes_7', FourierSmoothingNodes(y, 7));
put(f, 'diffusion', DiffusionFilter(y, 10, 0.125));
put(f, 'second_derivative', SampledSecondDerivative(y));

% ---- the spline method
W = SampledSecondDerivative(FourierSmoothingThreshhold(y, 0));
W(1) = 0; W(39) = W(38) / 2; W(40) = 0; W = abs(W); W = W + mean(W) / 4;
put(f, 'weight', W);
S = [2 800 1 3500 18 28];
put(f, 'error_function', [ErrorFunction(S, c, y, W) ErrorFunction([2 800 1 3500 28 18], c, y, W) ...
                          ErrorFunction([2 800 1 3500 -2 45], c, y, W)]);
put(f, 'd2max', [D2Max(S) D2Max([0 0 0 0 0 1]) D2Max([1 0 1 0 10 20])]);
put(f, 'spline_calc1_fourier', SplineCalc2('Calc1', c, y, 1, []));
put(f, 'spline_calc1_diffusion', SplineCalc2('Calc1', c, y, 0, []));
put(f, 'spline_calc2', SplineCalc2('Calc2', c, y, [], 24));
put(f, 'spline_late', SplineCalc2('Calc1', c, P(:,2), 1, []));

% ---- the simplex minimiser from a simplex around a guess
g = [0 0 180 -2500 20 30];
p = repmat(g, 7, 1) + [zeros(1, 6); diag([1 10 10 100 2 2])];
yv = zeros(7, 1); for i = 1:7, yv(i) = ErrorFunction(p(i,:), c, y, W); end
[pp, res, n] = Amoeba(p, yv, 1e-6, c, y, W);
put(f, 'amoeba_p', pp); put(f, 'amoeba_result', [res n]);
fclose(f);
