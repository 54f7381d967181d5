% Reference figures of the pipeline's other crossing-point methods: the last threshold crossing of a curve, the
% fit-region line between two levels (log10 scale), and the two-line model's blend and the root of its third
% derivative for given parameter sets. Writes fitpoints_methods.txt beside this script.
1;

function c = lastcrossing(x, y, T)
  c = 0;
  for j = 1:numel(x) - 1
    s1 = sign(T - y(j)); s2 = sign(T - y(j + 1));
    if s1 * s2 > 0 || (s1 == 0 && s2 == 0) || x(j) == x(j + 1)
      continue;
    end
    b = (y(j + 1) - y(j)) / (x(j + 1) - x(j)); a = y(j) - b * x(j);
    c = (T - a) / b;
  end
end

function v = blend(p, x)
  s1 = p(1); i1 = p(2); s2 = p(3); i2 = p(4); k1 = p(5); k2 = p(6);
  if x < k1
    v = i1 + s1 * x;
  elseif x > k2
    v = i2 + s2 * x;
  else
    d = k2 - k1; h = (x - k1) / d; y1 = i1 + s1 * k1; y2 = i2 + s2 * k2;
    H = [-6 15 -10 0 0 1; -3 8 -6 0 1 0; 6 -15 10 0 0 0; -3 7 -4 0 0 0];
    hp = h .^ (5:-1:0)';
    v = y1 * H(1, :) * hp + d * s1 * H(2, :) * hp + y2 * H(3, :) * hp + d * s2 * H(4, :) * hp;
  end
end

function r = d2max(p)
  s1 = p(1); i1 = p(2); s2 = p(3); i2 = p(4); k1 = p(5); k2 = p(6);
  y1 = i1 + s1 * k1; y2 = i2 + s2 * k2;
  q = y1 * [-360 360 -60] + s1 * [-180 192 -36] + y2 * [360 -360 60] + s2 * [-180 168 -24];
  q2 = q(1); q1 = q(2); q0 = q(3);
  disc = q1^2 - 4 * q2 * q0;
  if disc < 0
    r = -1.7e308; return;
  end
  if q2 != 0
    r1 = -(q1 + sqrt(disc)) / (2 * q2); r2 = -(q1 - sqrt(disc)) / (2 * q2);
    if q1 + 2 * q2 * r1 >= 0
      h = r2;
    else
      h = r1;
    end
  else
    h = -q0 / q1;
  end
  r = k1 + (k2 - k1) * h;
end

x = 1:30;
y = 10 ./ (1 + exp(-(x - 18) / 2)) + 0.03 * cos(2.3 * x);
y2 = [y(1:20) fliplr(y(1:10))];                     % rises through T, then falls back through it
T = 2.5;
c1 = lastcrossing(x, y, T); c2 = lastcrossing(x, y2, T);
% fit region between 1 and 6 on log10 scale
lo = 1; hi = 6;
s = find(y(1:end - 1) >= lo, 1);
e = find(y(s + 1:end) >= hi, 1) + s - 1;
p = polyfit(x(s:e), log10(y(s:e)), 1);
region = (log10(lo) - p(2)) / p(1);
P = [0.01 0.2 0.05 -6 14 24; 0.02 0.1 0.4 -7 16 21; -0.01 1 0.3 -2 10 20];
f = fopen(fullfile(fileparts(mfilename('fullpath')), 'fitpoints_methods.txt'), 'w');
fprintf(f, 'y'); fprintf(f, ' %.17g', y); fprintf(f, '\n');
fprintf(f, 'y2'); fprintf(f, ' %.17g', y2); fprintf(f, '\n');
fprintf(f, 'T %.17g\ncross %.17g\ncross2 %.17g\n', T, c1, c2);
fprintf(f, 'region %.17g %.17g %.17g\n', lo, hi, region);
for k = 1:rows(P)
  fprintf(f, 'params'); fprintf(f, ' %.17g', P(k, :)); fprintf(f, '\n');
  xs = [P(k, 5) - 1, P(k, 5) + 0.3 * (P(k, 6) - P(k, 5)), P(k, 5) + 0.8 * (P(k, 6) - P(k, 5)), P(k, 6) + 2];
  fprintf(f, 'blendx'); fprintf(f, ' %.17g', xs); fprintf(f, '\n');
  fprintf(f, 'blend'); fprintf(f, ' %.17g', arrayfun(@(z) blend(P(k, :), z), xs)); fprintf(f, '\n');
  fprintf(f, 'd2max %.17g\n', d2max(P(k, :)));
end
fclose(f);
