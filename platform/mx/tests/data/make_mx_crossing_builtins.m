% Reference values of the run time's polynomials, Savitzky-Golay filters, simplex search, Fourier transforms,
% nextpow2, fix and std, written by GNU Octave 7 (run by hand from this folder:
%   octave --no-gui --quiet make_mx_crossing_builtins.m   and commit mx_crossing_builtins.txt).
% Each line: name, number of dimensions, the sizes, then the values in storage order. The inputs are built the
% same way by MxBuiltinsTest.cpp. The Savitzky-Golay design is the published one, written out (X (X'X)^-1 over
% the frame in natural order); the filter's first and last values come from the first and last frame's fit.
f = fopen('mx_crossing_builtins.txt', 'w');
function put(f, name, x)
  x = double(x);
  d = size(x);
  fprintf(f, '%s %d', name, numel(d));
  fprintf(f, ' %d', d);
  fprintf(f, ' %.17g', x(:));
  fprintf(f, '\n');
end
x = 20:29;
y = 3 + 0.5 * x - 0.01 * x .^ 2 + 0.1 * sin(3 * x);
[p, S] = polyfit(x, y, 1); put(f, 'polyfit1', p); put(f, 'polyfit1_normr', S.normr); put(f, 'polyfit1_R', S.R);
[p, S] = polyfit(x, y, 2); put(f, 'polyfit2', p); put(f, 'polyfit2_normr', S.normr);
[p, S] = polyfit(0:5, [1 3 2 5 4 6], 4); put(f, 'polyfit4', p); put(f, 'polyfit4_normr', S.normr);
put(f, 'polyval', polyval([2 -3 0.5 1], [-1.5 0 0.25; 2 3.5 10]));
t = (-4:4)'; X = t .^ (0:2); G = X * inv(X' * X); B = G * X';
put(f, 'sgolay_B_2_9', B); put(f, 'sgolay_G_2_9', G);
t = (-5:5)'; X = t .^ (0:4); G = X * inv(X' * X); B5 = G * X';
put(f, 'sgolay_G_4_11', G);
v = sin(0.3 * (1:20)') + 0.05 * cos(7 * (1:20)');
yv = zeros(20, 1);
for i = 1:4, yv(i) = B(i,:) * v(1:9); end
for i = 5:16, yv(i) = B(5,:) * v(i-4:i+4); end
for i = 17:20, yv(i) = B(i-11,:) * v(12:20); end
put(f, 'sgolayfilt_2_9', yv);
rosen = @(z) 100 * (z(2) - z(1)^2)^2 + (1 - z(1))^2;
[z, fv, flag, out] = fminsearch(rosen, [-1.2 1]);
put(f, 'fminsearch_default', [z fv flag out.iterations out.funcCount]);
[z, fv, flag, out] = fminsearch(rosen, [-1.2 1], optimset('MaxIter', 30, 'TolX', 1e-6, 'Display', 'off'));
put(f, 'fminsearch_maxiter', [z fv flag out.iterations out.funcCount]);
quad = @(z) sum((z - [1 2 3 4 5 6]) .^ 2 .* [1 2 3 4 5 6]);
[z, fv, flag, out] = fminsearch(quad, zeros(1, 6), optimset('MaxIter', 100, 'MaxFunEvals', 500, 'TolX', 1e-6, 'Display', 'off'));
put(f, 'fminsearch_six', [z fv flag out.iterations out.funcCount]);
s = [1 2 0 -1 3 5 -2 4];
F = fft(s); put(f, 'fft8_re', real(F)); put(f, 'fft8_im', imag(F));
I = ifft(F); put(f, 'ifft8_re', real(I)); put(f, 'ifft8_im', imag(I));
M16 = reshape(sin(1:32), 16, 2); F = fft(M16); put(f, 'fft16_re', real(F)); put(f, 'fft16_im', imag(F));
put(f, 'nextpow2', nextpow2([0 1 2 3 4 5 40 0.3 -7 1024 1025]));
put(f, 'fix', fix([-2.5 -1.2 -0.5 0 0.5 1.7 2.5]));
put(f, 'std_row', std([2 4 4 4 5 5 7 9]));
put(f, 'std_matrix', std([1 2; 3 5; 4 9; 10 11]));
put(f, 'std_one', std(5));
fclose(f);
