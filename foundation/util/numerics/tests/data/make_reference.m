% Reference values for the numerical routines' tests, made by GNU Octave as an independent implementation.
% Run once from any folder with:  octave --no-gui -q make_reference.m
% It rewrites the *.ref files beside this script; the tests only read those files (CI does not need Octave).
% Each file holds one named vector per line ("name v1 v2 ..."), matrices row by row as "name.0", "name.1", ...
1;

function put(f, name, v)
  fprintf(f, '%s', name);
  fprintf(f, ' %.17g', v(:)');
  fprintf(f, '\n');
end

function putm(f, name, m)
  for i = 1:rows(m)
    put(f, sprintf('%s.%d', name, i - 1), m(i, :));
  end
end

function f = openref(name)
  here = fileparts(mfilename('fullpath'));
  f = fopen(fullfile(here, name), 'w');
  fprintf(f, '# made by make_reference.m (GNU Octave %s)\n', version());
end

rand('seed', 20240311);
randn('seed', 20240311);

% ---- Matrices: inverse, products
f = openref('matrix.ref');
A = [4 -2 1 3 0.5; 2 7 -1 0 1; 1 0 5 -2 2; 3 1 -1 6 -3; 0.5 2 2 -1 8];
B = [1 2 3; -1 0.5 2; 4 -3 1; 0 1 -2; 2.5 1 0];
x = [1 -2 0.5 3 -1];
putm(f, 'A', A); putm(f, 'B', B); put(f, 'x', x);
putm(f, 'invA', inv(A));
putm(f, 'AB', A * B);
put(f, 'Ax', A * x');
H = hilb(6);
putm(f, 'H', H); putm(f, 'invH', inv(H));
fclose(f);

% ---- Least-squares polynomials (polyfit: QR on the Vandermonde matrix), highest power first
f = openref('polyfit.ref');
x = linspace(-2, 3, 40);
y = 0.5 * x.^3 - 2 * x.^2 + x + 3 + 0.05 * randn(size(x));
put(f, 'x', x); put(f, 'y', y);
for n = [0 1 2 3 5]
  put(f, sprintf('p%d', n), polyfit(x, y, n));
end
% Values of the order-3 fit at a few points and of its first and second derivatives.
p3 = polyfit(x, y, 3);
xe = [-2 -0.5 0 1.25 3 4];
put(f, 'xe', xe); put(f, 'p3_at', polyval(p3, xe));
put(f, 'dp3_at', polyval(polyder(p3), xe)); put(f, 'ddp3_at', polyval(polyder(polyder(p3)), xe));
% Points far from the origin and unevenly spaced; a subrange 5..19 (0-based) of them.
x2 = 100 + sort(rand(1, 25)) * 10;
y2 = 0.01 * (x2 - 105).^3 - 0.3 * (x2 - 105) + 2 + 0.01 * randn(size(x2));
put(f, 'x2', x2); put(f, 'y2', y2);
put(f, 'p2_2', polyfit(x2(6:20), y2(6:20), 2));
put(f, 'p2_3', polyfit(x2(6:20), y2(6:20), 3));
% Only the points flagged valid, the abscissa being the index.
d = 3 + 0.2 * (0:29) - 0.01 * (0:29).^2 + 0.05 * randn(1, 30);
valid = rand(1, 30) > 0.3;
idx = find(valid) - 1;
put(f, 'd', d); put(f, 'valid', valid);
put(f, 'pv1', polyfit(idx, d(valid), 1)); put(f, 'pv2', polyfit(idx, d(valid), 2));
put(f, 'pv4', polyfit(idx, d(valid), 4));
fclose(f);

% ---- Savitzky-Golay: a polynomial fitted by polyfit in each window, placed as the filter places it (centred,
% else against the nearer end), differentiated by polyder and evaluated by polyval.
function r = sgolay_ref(x, y, order, window, deriv, local)
  n = numel(y);
  r = zeros(1, n);
  for i = 0:n-1
    s = min(max(i - floor(window / 2), 0), max(0, n - window));
    if local
      xw = 0:window-1; at = i - s;
    else
      xw = x(s+1:s+window); at = x(i+1);
    end
    p = polyfit(xw, y(s+1:s+window), order);
    for k = 1:deriv
      p = polyder(p);
    end
    r(i+1) = polyval(p, at);
  end
end

f = openref('sgolay.ref');
n = 45;
cyc = 1:n;
curve = 100 + 5000 ./ (1 + exp(-(cyc - 25) / 2)) + 20 * randn(1, n);
xs = cumsum(0.8 + 0.4 * rand(1, n));
put(f, 'y', curve); put(f, 'x', xs);
cases = [7 2 0; 7 3 1; 9 2 2; 11 4 0; 5 2 1];
for c = 1:rows(cases)
  w = cases(c, 1); o = cases(c, 2); dv = cases(c, 3);
  put(f, sprintf('calc_w%d_o%d_d%d', w, o, dv), sgolay_ref(xs, curve, o, w, dv, false));
  put(f, sprintf('smooth_w%d_o%d_d%d', w, o, dv), sgolay_ref(0:n-1, curve, o, w, dv, true));
end
fclose(f);

% ---- Fourier transforms. The routine's forward transform uses exp(+2 pi i n k / N): that is N * ifft; its
% inverse (1/N) sum X exp(-2 pi i n k / N) is fft / N.
f = openref('fft.ref');
z = randn(1, 16) + 1i * randn(1, 16);
put(f, 're', real(z)); put(f, 'im', imag(z));
F = 16 * ifft(z);
put(f, 'fwd_re', real(F)); put(f, 'fwd_im', imag(F));
G = fft(z) / 16;
put(f, 'inv_re', real(G)); put(f, 'inv_im', imag(G));
r = randn(1, 256);
put(f, 'r256', r);
F = 256 * ifft(r);
put(f, 'r256_fwd_re', real(F)); put(f, 'r256_fwd_im', imag(F));
fclose(f);

% ---- The cosine transform pair of the smoothing filters (built on the same sign convention) and the filters.
function c = dct_fwd(x)
  N = numel(x);
  v = [x(1:2:N), x(N:-2:2)];
  V = N * ifft(v);
  th = (0:N-1) * pi / (2 * N);
  W = [1 / (2 * sqrt(N)), (cos(th(2:end)) - 1i * sin(th(2:end))) / sqrt(2 * N)];
  c = 2 * real(V .* W);
end

function x = dct_inv(c)
  N = numel(c);
  th = (0:N-1) * pi / (2 * N);
  W = [sqrt(N), sqrt(2 * N) * (cos(th(2:end)) + 1i * sin(th(2:end)))];
  R = real(fft(c .* W) / N);
  x = zeros(1, N);
  x(1:2:N) = R(1:N/2);
  x(N:-2:2) = R(N/2+1:N);
end

function r = resample_lin(a, m)
  l = numel(a);
  r = zeros(1, m);
  r(1) = a(1); r(m) = a(l);
  step = (l - 1) / (m - 1);
  p = 0;
  for i = 2:m-1
    p = p + step;
    d = floor(p); fr = p - d;
    r(i) = (1 - fr) * a(d + 1) + fr * a(d + 2);
  end
end

f = openref('fourier.ref');
x64 = randn(1, 64);
put(f, 'x64', x64); put(f, 'c64', dct_fwd(x64));
a = curve;                                   % 45 points: expanded to 64
put(f, 'a', a);
e = resample_lin(a, 64);
put(f, 'expanded', e);
c = dct_fwd(e);
keep = c; keep(8:end) = 0;
put(f, 'nodes7', resample_lin(dct_inv(keep), 45));
level = sqrt(sum(c(2:end).^2)) * 0.05;
thr = c; thr(abs(thr) < level) = 0;
put(f, 'threshold05', resample_lin(dct_inv(thr), 45));
fclose(f);

% ---- Standard normal density and distribution tables at steps of 1/256 (every fifth element, and the last)
f = openref('normal.ref');
k = [0:5:1280, 1279, 1280];
put(f, 'gs_k', k); put(f, 'gs', exp(-(k / 256).^2 / 2) / sqrt(2 * pi));
k = [1:5:2559, 2558, 2559];
put(f, 'igs_k', k); put(f, 'igs', 0.5 * erfc(-(k / 256 - 5) / sqrt(2)));
fclose(f);

% ---- Least squares: straight lines (polyfit), Pearson's r (corr), and nonlinear fits solved by Gauss-Newton
% with analytic derivatives, iterated to convergence from the true parameters.
function p = gauss_newton(model, jac, x, y, sigma, p)
  w = 1 ./ sigma(:).^2;
  for it = 1:200
    r = y(:) - model(x, p)(:);
    J = jac(x, p);
    dp = ((J' * (J .* w)) \ (J' * (r .* w)))';
    p = p + dp;
    if max(abs(dp) ./ max(abs(p), 1e-300)) < 1e-15
      break;
    end
  end
end

function y = logistic(x, a)
  y = a(1) + a(2) ./ (1 + exp(-(x - a(3)) / a(4)));
end

function J = logistic_jac(x, a)
  e = exp(-(x(:) - a(3)) / a(4));
  g = 1 ./ (1 + e);
  J = [ones(numel(x), 1), g, -a(2) * g.^2 .* e / a(4), -a(2) * g.^2 .* e .* (x(:) - a(3)) / a(4)^2];
end

function y = sog(x, ams)
  y = zeros(size(x));
  for g = 1:3:numel(ams)
    y = y + ams(g) * 0.398942280401432678 / ams(g+2) * exp(-0.5 * ((x - ams(g+1)) / ams(g+2)).^2);
  end
end

function J = sog_jac(x, ams)
  x = x(:);
  J = zeros(numel(x), numel(ams));
  for g = 1:3:numel(ams)
    z = (x - ams(g+1)) / ams(g+2);
    E = 0.398942280401432678 / ams(g+2) * exp(-0.5 * z.^2);
    f = ams(g) * E;
    J(:, g) = E; J(:, g+1) = f .* z / ams(g+2); J(:, g+2) = f .* (z.^2 - 1) / ams(g+2);
  end
end

f = openref('bestfit.ref');
x = 0:0.5:20;
y = 1.5 * x - 4 + 0.7 * randn(size(x));
p = polyfit(x, y, 1);
put(f, 'line_x', x); put(f, 'line_y', y);
put(f, 'line_slope', p(1)); put(f, 'line_intercept', p(2));
put(f, 'line_rss', sum((y - polyval(p, x)).^2));
put(f, 'line_r', corr(x', y'));
yn = -0.3 * x + 2 + 2 * randn(size(x));
put(f, 'anti_y', yn); put(f, 'anti_r', corr(x', yn'));

cyc = 1:45;
truth = [100 5000 25 2];
put(f, 'amp_truth', truth);
put(f, 'amp_x', cyc);
amp = logistic(cyc, truth) + 20 * randn(1, 45);
put(f, 'amp_y', amp);
put(f, 'amp_fit', gauss_newton(@logistic, @logistic_jac, cyc, amp, ones(1, 45), truth));
sig = 10 + 0.01 * logistic(cyc, truth);
ampw = logistic(cyc, truth) + sig .* randn(1, 45);
put(f, 'ampw_y', ampw); put(f, 'ampw_sigma', sig);
put(f, 'ampw_fit', gauss_newton(@logistic, @logistic_jac, cyc, ampw, sig, truth));

xs = 0:0.1:10;
ams = [3 3 0.6 2 6.5 1.0];
put(f, 'sog_truth', ams); put(f, 'sog_x', xs);
ys = sog(xs, ams) + 0.01 * randn(size(xs));
put(f, 'sog_y', ys);
put(f, 'sog_fit', gauss_newton(@sog, @sog_jac, xs, ys, ones(size(xs)), ams));

xg = 0:0.25:10;
one = [5 4.2 0.8];
yg = sog(xg, one) + 0.01 * randn(size(xg));
put(f, 'peak_x', xg); put(f, 'peak_y', yg); put(f, 'peak_truth', one);
put(f, 'peak_fit_4_36', gauss_newton(@sog, @sog_jac, xg(5:37), yg(5:37), ones(1, 33), one));
fclose(f);
