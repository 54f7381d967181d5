% Reference minimum of the melt-peak objective, computed independently in GNU Octave: the same penalised
% least-squares objective minimised by fminsearch with tight tolerances, from the start the test uses.
% Run by hand from this folder:  octave --no-gui make_meltpeak_reference.m
1;
function f = objective(x, F, T, Trange)
  b = 2; Tm = x(1:2); W = x(3:4); frac = [x(5); 1 - x(5)];
  M = zeros(size(T));
  for k = 1:b
    M += frac(k) * (1 + tanh((200 / Trange + 0.97 * Trange * W(k)) * (T - Tm(k)))) / 2;
  end
  Bs = [T .* M, M, T, ones(size(T))];
  c = (Bs' * Bs) \ (Bs' * F);
  r = F - Bs * c;
  P = 0;
  for v = [x(:); frac(2)]'
    if v > 1, P += v ^ 2; elseif v < 0, P += (1 - v) ^ 2; end
  end
  f = sum(r .^ 2) + 15 * sum((r(3:end) - r(1:end-2)) .^ 2) + P;
end
T = (0:127)' / 127; Trange = 20;
truth = [0.35 0.7 0.3 0.5 0.4];
M = 0.4 * (1 + tanh((10 + 19.4 * 0.3) * (T - 0.35))) / 2 + 0.6 * (1 + tanh((10 + 19.4 * 0.5) * (T - 0.7))) / 2;
F = (-100 * T - 800) .* M - 50 * T + 1000 + 0.8 * sin(37 * T);
x0 = [0.3 0.65 0.4 0.4 0.5];
opt = optimset('TolX', 1e-13, 'TolFun', 1e-13, 'MaxFunEvals', 200000, 'MaxIter', 200000);
x = fminsearch(@(x) objective(x, F, T, Trange), x0, opt);
x = fminsearch(@(x) objective(x, F, T, Trange), x, opt);
fid = fopen('meltpeak_reference.txt', 'w');
fprintf(fid, '# written by make_meltpeak_reference.m\n');
fprintf(fid, 'flors:'); fprintf(fid, ' %.17g', F); fprintf(fid, '\n');
fprintf(fid, 'start:'); fprintf(fid, ' %.17g', x0); fprintf(fid, '\n');
fprintf(fid, 'tolerance rel=1e-4 abs=1e-4\n');
fprintf(fid, 'xmin:'); fprintf(fid, ' %.17g', x); fprintf(fid, '\n');
fprintf(fid, 'tolerance rel=1e-6 abs=1e-6\n');
fprintf(fid, 'fmin: %.17g\n', objective(x, F, T, Trange));
fclose(fid);
