% Reference crossing points of the spline crossing-point search, computed independently in GNU Octave (the
% simplex rules, the weighted line fit by backslash, the condition estimate by rcond). Run by hand from this
% folder:  octave --no-gui make_splinecross_reference.m
1;
function [H00, H10, H11, H01] = hermite(t)
  H00 = 1 - 10*t.^3 + 15*t.^4 - 6*t.^5; H10 = t - 6*t.^3 + 8*t.^4 - 3*t.^5;
  H11 = -4*t.^3 + 7*t.^4 - 3*t.^5; H01 = 10*t.^3 - 15*t.^4 + 6*t.^5;
end
function p = fitlines(b1, b2, X, Y, W)
  P = numel(X); b1 = max(b1, 0); if b2 >= P, b2 = P - 1; end
  L = b2 - b1; h = ceil(b1); g = floor(b2);
  A = zeros(4); r = zeros(4, 1);
  for k = 0:P-1
    x = X(k+1); y = Y(k+1); w = W(k+1);
    if k < h || k > g
      o = 1; if k > g, o = 3; end
      A(o:o+1, o:o+1) += w * [x^2 x; x 1]; r(o:o+1) += w * [x*y; y];
    elseif L > 0
      [H00, H10, H11, H01] = hermite((x - 1 - b1) / L);
      f = [(b1+1)*H00 + L*H10; H00; L*H11 + (b2+1)*H01; H01];
      A += w * (f * f'); r += w * f * y;
    end
  end
  A = (A + A') / 2;
  if rcond(A) >= 1e-7, p = A \ r; else p = zeros(4, 1); end
end
function v = objective(q, X, Y, W)
  P = numel(X); H = ceil(q(1)); G = floor(q(2));
  p = fitlines(q(1), q(2), X, Y, W);
  b1 = max(q(1), 0); b2 = q(2); if b2 >= P, b2 = P - 1; end
  L = b2 - b1; h = ceil(b1); g = floor(b2);
  y1 = p(1)*h + p(2); y2 = p(3)*g + p(4); s = 0;
  for k = 0:P-1
    x = X(k+1);
    if k < h, m = p(1)*x + p(2); elseif k > g, m = p(3)*x + p(4);
    elseif L > 0, [H00, H10, H11, H01] = hermite((x - 1 - b1) / L); m = L*(p(1)*H10 + p(3)*H11) + y1*H00 + y2*H01;
    else m = y1; end
    s += (W(k+1) * (m - Y(k+1)))^2;
  end
  v = sqrt(s);
  if G < H, v += H - G; end
  if H < X(1), v += X(1) - H; end
  if G > X(P), v += G - X(P); end
end
function cp = crossing(guess, X, Y, W)
  n = 2; pp = (sqrt(n+1) + n - 1) / (n*sqrt(2)); qq = (sqrt(n+1) - 1) / (n*sqrt(2));
  S = repmat(guess(:)' - 1, n+1, 1); S(2, :) += [pp qq]; S(3, :) += [qq pp];
  F = zeros(n+1, 1); for v = 1:n+1, F(v) = objective(S(v, :), X, Y, W); end
  it = 0; ev = 0;
  while it < 100 && ev < 1000
    [~, w] = max(F); [~, b] = min(F);
    sw = b; for v = 1:n+1, if v != w && F(v) > F(sw), sw = v; end, end
    c = (sum(S, 1) - S(w, :)) / n; R = 2*c - S(w, :); fr = objective(R, X, Y, W); ev += 1;
    if fr < F(b)
      E = c + 2*(R - c); fe = objective(E, X, Y, W); ev += 1;
      if fe < fr, S(w, :) = E; F(w) = fe; else S(w, :) = R; F(w) = fr; end
    elseif fr >= F(sw)
      if fr >= F(w), Cc = c - (c - S(w, :))/2; else Cc = c + (R - c)/2; end
      fc = objective(Cc, X, Y, W); ev += 1;
      if fc >= F(w)
        for v = 1:n+1, if v != b, S(v, :) = S(b, :) + (S(v, :) - S(b, :))/2; F(v) = objective(S(v, :), X, Y, W); ev += 1; end, end
      else S(w, :) = Cc; F(w) = fc; end
    else S(w, :) = R; F(w) = fr; end
    it += 1;
    if sqrt(sum((F - mean(F)).^2) / n) < 1e-6, break; end
  end
  [~, b] = min(F); q = S(b, :);
  p = fitlines(q(1), q(2), X, Y, W);
  b1 = q(1); b2 = q(2); y1 = p(1)*b1 + p(2); y2 = p(3)*b2 + p(4);
  A = 360*(y2-y1) - 180*(p(1)+p(3)); B = 360*(y1-y2) + 192*p(1) + 168*p(3); C = 60*(y2-y1) - 36*p(1) - 24*p(3);
  D = B^2 - 4*A*C; pos = 0;
  if D >= 0 && !(A == 0 && B == 0)
    if A != 0, t = (-B - sqrt(D)) / (2*A); else t = -C / B; end
    pos = b1 + (b2 - b1) * t;
  end
  cp = pos + 1;
end

P = 40; Cn = 4; X = repmat((1:P)', 1, Cn); Y = zeros(P, Cn); W = ones(P, Cn);
for c = 1:Cn
  x = (1:P)';
  Y(:, c) = 50 + 0.2*x + 800 ./ (1 + exp(-(x - 18 - 2*c) / (1.5 + 0.3*c))) + 3*sin(x*c);
end
W(1:3, 2) = 0.2; W(:, 4) = 0.5;
Guess = [14 19 15 22; 24 27 30 31];
cp = zeros(1, Cn);
for c = 1:Cn, cp(c) = crossing(Guess(:, c), X(:, c), Y(:, c), W(:, c)); end
fid = fopen('splinecross_reference.txt', 'w');
fprintf(fid, '# written by make_splinecross_reference.m\n');
fprintf(fid, 'guess:'); fprintf(fid, ' %.17g', Guess(:)); fprintf(fid, '\n');
fprintf(fid, 'y:'); fprintf(fid, ' %.17g', Y(:)); fprintf(fid, '\n');
fprintf(fid, 'w:'); fprintf(fid, ' %.17g', W(:)); fprintf(fid, '\n');
fprintf(fid, 'tolerance rel=1e-6 abs=1e-6\n');
fprintf(fid, 'cp:'); fprintf(fid, ' %.17g', cp); fprintf(fid, '\n');
fclose(fid);
