% Reference values of the crosstalk grid correction and the crosstalk-versus-distance fit, computed
% independently in GNU Octave. Run by hand from this folder:  octave --no-gui make_crosstalk_reference.m
fid = fopen('crosstalk_reference.txt', 'w');
fprintf(fid, '# written by make_crosstalk_reference.m\n');
R = 8; C = 12; h = 0.03; d = 0.01; iters = 5;
[cc, rr] = meshgrid(0:C-1, 0:R-1);
m = 1000 + 500 * sin(rr * 1.3 + cc * 0.7) .^ 2;
m(3, 5) = 20000; m(6, 9) = -50;
Ke = [0 1 0; 1 0 1; 0 1 0]; Kd = [1 0 1; 0 0 0; 1 0 1];
x = zeros(R, C); r = m;
for it = 1:iters
  x = x + r - h * conv2(r, Ke, 'same') - d * conv2(r, Kd, 'same');
  x(x < 0) = 0;
  r = m - x - h * conv2(x, Ke, 'same') - d * conv2(x, Kd, 'same');
  x = min(x, m);
end
mt = m'; xt = x';  % row-major order of the wells
fprintf(fid, 'measured:'); fprintf(fid, ' %.17g', mt(:)); fprintf(fid, '\n');
fprintf(fid, 'tolerance rel=1e-12 abs=1e-9\n');
fprintf(fid, 'corrected:'); fprintf(fid, ' %.17g', xt(:)); fprintf(fid, '\n');
% Fit of a scan from distance 3: f(t) = c0 + c1 / (0.5 + 0.2 t) + c2 / (0.5 + 0.2 t)^2 + c3 / (...)^3
t = (3:20)';
v = 0.002 + 0.05 ./ (0.5 + 0.2 * t) - 0.01 ./ (0.5 + 0.2 * t) .^ 2 + 1e-4 * sin(t);
B = [ones(size(t)), 1 ./ (0.5 + 0.2 * t), 1 ./ (0.5 + 0.2 * t) .^ 2, 1 ./ (0.5 + 0.2 * t) .^ 3];
coef = (B' * B) \ (B' * v);
fprintf(fid, 'tolerance rel=1e-12 abs=0\n');
fprintf(fid, 'scan:'); fprintf(fid, ' %.17g', v); fprintf(fid, '\n');
fprintf(fid, 'tolerance rel=1e-8 abs=1e-12\n');
fprintf(fid, 'coef:'); fprintf(fid, ' %.17g', coef); fprintf(fid, '\n');
fprintf(fid, 'fitted:'); fprintf(fid, ' %.17g', B * coef); fprintf(fid, '\n');
fclose(fid);
