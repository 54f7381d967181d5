% Reference values of the crossing-point library, written by GNU Octave 7 (run by hand from this folder:
%   octave --no-gui --quiet make_crosspoint_reference.m   and commit crosspoint_reference.txt).
% The finder and the spline method come from the detection routines' transcriptions; this library's builds
% differ only in the spline method's answer without a maximum (plus infinity), redefined below. FastCp is this
% library's own: the row of the largest second difference of the smoothed curve.
source('../../../scancore1/detection/tests/data/detection_routines.m');

function r = D2Max(S)
  p0ppp = [-360 360 -60]; p1ppp = [-180 192 -36]; p3ppp = [360 -360 60]; p4ppp = [-180 168 -24];
  left = S(1) * S(5) + S(2); right = S(3) * S(6) + S(4);
  c = left * p0ppp + S(1) * p1ppp + right * p3ppp + S(3) * p4ppp;
  rad = c(2)^2 - 4 * c(1) * c(3);
  if rad < 0, r = Inf; return; end
  rad = sqrt(rad);
  if c(1) == 0
    t = -c(3) / c(2);
  else
    r1 = -(c(2) + rad) / (2 * c(1)); r2 = -(c(2) - rad) / (2 * c(1));
    if 2 * c(1) * r1 + c(2) < 0, t = r1; else t = r2; end
  end
  r = S(5) + t * (S(6) - S(5));
end

function cp = FastCp(F)
  M = size(F, 1); R = 2:M-1;
  for k = 1:10
    F(R) = F(R) + (F(R-1) - 2 * F(R) + F(R+1)) / 16;
  end
  D2F = F(R-1) - 2 * F(R) + F(R+1);
  [~, k] = max(D2F);
  cp = k + 1;
end

f = fopen('crosspoint_reference.txt', 'w');
function put(f, name, x)
  x = double(x);
  d = size(x);
  fprintf(f, '%s %d', name, numel(d));
  fprintf(f, ' %d', d);
  fprintf(f, ' %.17g', x(:));
  fprintf(f, '\n');
end

randn('state', 7);
function y = amp(c, cp, e, height, base, slope)
  n = (1 + e) .^ (c - cp);
  y = base + slope * c + height * n ./ (1 + n);
end
% Small curves: 24 and 30 cycles, clear, late, early and flat.
c = (1:30)';
S = zeros(30, 4);
S(:,1) = amp(c, 14, 0.9, 2000, 400, 1) + 2 * randn(30, 1);
S(:,2) = amp(c, 20, 0.95, 1500, 600, 0.5) + 2 * randn(30, 1);
S(:,3) = amp(c, 9, 1.0, 2500, 300, 2) + 2 * randn(30, 1);
S(:,4) = 800 + 3 * randn(30, 1);
put(f, 'small_curves', S);
put(f, 'small_cp', CPFinder2(repmat(c, 1, 4), S));
% One curve per call, as the entry calls the finder: every rising curve is scaled to its own maximum.
each = zeros(1, 4);
for k = 1:4, each(k) = CPFinder2(c, S(:,k)); end
put(f, 'small_cp_each', each);
% The entry on six samples: early, late, computed, negative call, an unknown early flag, an uncertain call (the
% early riser, whose finder result 0 lies outside the cycles and is replaced by the fast estimate).
F = [S(:,1) S(:,2) S(:,1) S(:,2) S(:,4) S(:,3)];
Early = [1 -1 0 0 2 0]; Call = [1 1 1 -1 1 0];
[M, N] = size(F); CP = zeros(1, N); flag = zeros(1, N);
for j = 1:N
  if Early(j) == 1, CP(j) = 5;
  elseif Early(j) == -1, CP(j) = M - 5;
  elseif Early(j) == 0 && Call(j) > -1
    CP(j) = CPFinder2(c, F(:,j));
    if CP(j) < 1 || CP(j) > 30, CP(j) = FastCp(F(:,j)); end
  else CP(j) = NaN; end
end
flag(CP >= M - 5) = 1; CP(CP >= M - 5) = M - 5;
flag(CP <= 5) = -1; CP(CP <= 5) = 5;
put(f, 'interface_fluor', F); put(f, 'interface_early', Early); put(f, 'interface_call', Call);
put(f, 'interface_cp', CP); put(f, 'interface_flag', flag);
fast = zeros(1, 4);
for k = 1:4, fast(k) = FastCp(S(:,k)); end
put(f, 'small_fastcp', fast);
c24 = (1:24)';
T = amp(c24, 12, 0.9, 1000, 200, 0.8) + randn(24, 1);
put(f, 'short_curve', T);
put(f, 'short_cp', CPFinder2(c24, T));
put(f, 'short_fastcp', FastCp(T));

% The spline method's objective at a few parameter vectors (start, moved, crossed joins, outside the range).
Y = S(:,1) - mean(S(2:6,1));
W = SampledSecondDerivative(FourierSmoothingThreshhold(Y, 0));
W(1) = 0; W(29) = W(28) / 2; W(30) = 0; W = abs(W); W = W + mean(W) / 4;
put(f, 'objective_y', Y);
P = [1 0 2 1000 12 21; 0.5 -3 1.5 1500 10 20; 1 0 2 1000 22 12; 0 0 0 1800 -2 33; 0 0 0 0 NaN 20];
put(f, 'objective_params', P);
E = zeros(1, size(P, 1));
for k = 1:size(P, 1), E(k) = ErrorFunction(P(k,:), c, Y, W); end
put(f, 'objective_error', E);
put(f, 'objective_weight', W);
% The blend's second-derivative maximum of the same vectors (the crossed one included).
Dm = zeros(1, 4);
for k = 1:4, Dm(k) = D2Max(P(k,:)); end
put(f, 'd2max', Dm);
% The spline method itself on the first curve's baseline-corrected readings, both starts.
put(f, 'spline_calc1', SplineCalc2('Calc1', c, Y, 1, []));
put(f, 'spline_calc1_diffusion', SplineCalc2('Calc1', c, Y, 0, []));
put(f, 'spline_calc2', SplineCalc2('Calc2', c, Y, [], 16));
fclose(f);
