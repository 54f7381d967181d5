% Reference values of the calibration libraries, written by GNU Octave from a transcription of their routines
% (run by hand from this folder:  octave --no-gui --quiet make_calibration_reference.m  and commit
% calibration_reference.txt). Each line: name, number of dimensions, the sizes, the values in storage order.
% The inputs are built the same way by CalibrationTest.cpp.
1;
function put(f, name, x)
  x = double(x);
  d = size(x);
  fprintf(f, '%s %d', name, numel(d));
  fprintf(f, ' %d', d);
  fprintf(f, ' %.17g', x(:));
  fprintf(f, '\n');
end

function out = incremental(ccflor, cctemp, expflor, exptemp)
  [U, dyeCols, pages] = size(ccflor);
  [T, S, n] = size(expflor);
  out = ones(T, S, n);
  tempMean = max(exptemp, [], 2);
  if min(tempMean) < min(cctemp), cctemp(1) = min(tempMean); end
  if max(tempMean) > max(cctemp), cctemp(end) = max(tempMean); end
  smooth = zeros(numel(tempMean), dyeCols, pages);
  for i = 1:dyeCols
    for j = 1:pages
      smooth(:, i, j) = interp1(cctemp, ccflor(:, i, j), tempMean, 'linear', NaN);
    end
  end
  for t = 1:T
    water = reshape(smooth(t, 1, :), pages, 1);
    dye = reshape(smooth(t, 2:dyeCols, :), dyeCols - 1, dyeCols - 1)';
    k = dye - repmat(water, 1, n);
    k(k < sqrt(eps)) = 0;
    s = sum(k, 1);
    l = find(s > 0);
    k(:, l) = k(:, l) ./ repmat(s(l), n, 1);
    data = reshape(expflor(t, :, :), S, n)';
    rhs = data - repmat(water, 1, S);
    amounts = pinv(k, 0.01 * norm(k)) * rhs;
    out(t, :, :) = reshape(amounts', 1, S, n);
  end
end

function p = flat_fit(ny, nx, raw)
  [X, Y] = meshgrid((0:nx-1) / nx, (0:ny-1) / ny);
  m = zeros(5, 5);
  for a = 0:4
    for b = 0:4
      m(a+1, b+1) = sum(sum(Y .^ a .* X .^ b));
    end
  end
  s = zeros(3, 3);
  for a = 0:2
    for b = 0:2
      s(a+1, b+1) = sum(sum(Y .^ a .* X .^ b .* raw(1:ny, 1:nx)));
    end
  end
  basis = [2 0; 1 1; 0 2; 1 0; 0 1; 0 0];
  P = zeros(6, 6);
  for i = 1:6
    for j = 1:6
      P(i, j) = m(basis(i,1) + basis(j,1) + 1, basis(i,2) + basis(j,2) + 1);
    end
  end
  v = zeros(6, 1);
  for i = 1:6
    v(i) = s(basis(i,1) + 1, basis(i,2) + 1);
  end
  p = inv(P) * v;
end

function f = surface(p)
  [X, Y] = meshgrid((0:23) / 24, (0:15) / 16);
  f = p(1) * Y .^ 2 + p(2) * Y .* X + p(3) * X .^ 2 + p(4) * Y + p(5) * X + p(6);
end

function out = flat_filter(ny, nx, sigma, net)
  p = flat_fit(ny, nx, net);
  fitted = surface(p);
  r = net(1:ny, 1:nx) - fitted(1:ny, 1:nx);
  limit = sigma * median(median(abs(r)));
  out = net(1:ny, 1:nx);
  out(abs(r) > limit) = fitted(abs(r) > limit);
end

function [v, col, row] = extreme(net, largest)
  f = surface(flat_fit(16, 24, net));
  if largest, v = -1000; else v = 1000; end
  col = 0; row = 0;
  for i = 1:16
    for j = 1:24
      if (largest && f(i, j) > v) || (!largest && f(i, j) < v)
        v = f(i, j); col = j; row = i;
      end
    end
  end
end

function [F, mu] = prepare(x)
  F = reshape(x(1:384), 24, 16)';
  for k = 1:3
    F = flat_filter(16, 24, 3 - 0.3 * (k - 1), F);
  end
  mu = mean(mean(F));
end

% Colour compensation: calibration at 40..80 degrees, three dyes; an experiment of 7 steps, 4 samples and 4
% channels whose last channel's dye is not calibrated.
K = [1 0.2 0.05; 0.3 1 0.1; 0.02 0.25 1];
cctemp = [40; 50; 60; 70; 80];
ccflor = zeros(5, 4, 3);
for u = 1:5
  for c = 1:3
    water = 100 + 10 * c + u;
    ccflor(u, 1, c) = water;
    for d = 1:3
      ccflor(u, 1 + d, c) = water + K(c, d) * 1000 * (1 + 0.01 * u);
    end
  end
end
T = 7; S = 4; C = 4;
exptemp = zeros(T, S, C); expflor = zeros(T, S, C);
for t = 1:T
  for s = 1:S
    for c = 1:C
      exptemp(t, s, c) = 35 + 8 * t + 0.1 * s - 0.05 * c;
      expflor(t, s, c) = 500 + 40 * t + 13 * s * c + 7 * mod(t * s + c, 5);
    end
  end
end
% Experiment channels 1..3 carry calibration dyes 2, 3, 1 (the mapping is by name); channel 4 none.
map = [2; 3; 1];
flor = expflor(:, :, 1:3);
temp = mean(exptemp(:, :, 1:3), 3);
sel = ccflor(:, [1; map + 1], map);
cube = ones(T, S, C);
cube(:, :, 1:3) = incremental(sel, cctemp, flor, temp);

f = fopen('calibration_reference.txt', 'w');
put(f, 'cc_cube', cube);

% Flat field: a smooth plate with two outliers, and a second run.
normal = zeros(1, 384); invers = zeros(1, 384);
for k = 1:384
  i = floor((k - 1) / 24) + 1; j = mod(k - 1, 24) + 1;
  normal(k) = 1000 + 30 * sin(i / 3) + 20 * cos(j / 5) + 5 * i * j / 50;
  invers(k) = 1000 + 25 * sin(i / 4) + 22 * cos(j / 6) + 4 * i * j / 50;
end
normal(50) = normal(50) + 400; normal(200) = normal(200) - 300;
plate = reshape(normal, 24, 16)';
put(f, 'flat_fit', flat_fit(16, 24, plate));
put(f, 'flat_filter', flat_filter(16, 24, 3, plate));
[v, col, row] = extreme(plate, true); put(f, 'flat_max_pos', [v col row]);
[v, col, row] = extreme(plate, false); put(f, 'flat_min_pos', [v col row]);

[N, muN] = prepare(normal); N = N / muN;
[V, muV] = prepare(invers); V = V / muV;
q = flat_fit(16, 24, N - V); fq = surface(q);
sym = 50 * (max(fq(:)) - min(fq(:)));
p = flat_fit(16, 24, 2 ./ (N + V));
[mn, col, row] = extreme(surface(p), false);
put(f, 'flatfield_par', [sym mn col row]);
put(f, 'flatfield_parameter', p' / mn);

[F, mu] = prepare(normal);
r = flat_fit(16, 24, F / mu);
nu = mean(mean(surface(r)));
fp = r' / nu;
[mx, cx, rx] = extreme(surface(fp), true);
[mn, cn, rn] = extreme(surface(fp), false);
put(f, 'flatfield_check', [100 * (mx - 1) 100 * (mn - 1) cx rx cn rn]);
put(f, 'fit_parameter', fp);
put(f, 'printed', [mu nu]);
fclose(f);
