% Reference values of the run time's spline interpolation, running sums, identity and single-linkage tree with its
% cut, written by GNU Octave (run by hand from this folder:  octave --no-gui --quiet make_mx_cluster_builtins.m
% and commit mx_cluster_builtins.txt). The tree and its cut are transcribed (single linkage by the minimum
% spanning tree, ties in condensed order; the cut keeps the first m - n merges, clusters numbered by first point).
% The inputs are built the same way by MxBuiltinsTest.cpp.
1;
function put(f, name, x)
  x = double(x);
  d = size(x);
  fprintf(f, '%s %d', name, numel(d));
  fprintf(f, ' %d', d);
  fprintf(f, ' %.17g', x(:));
  fprintf(f, '\n');
end
function Z = linkage_single(y)
  N = numel(y);
  m = round((1 + sqrt(1 + 8 * N)) / 2);
  P = zeros(N, 2); k = 0;
  for i = 1:m-1
    for j = i+1:m
      k = k + 1; P(k, :) = [i j];
    end
  end
  [~, order] = sort(y);
  parent = 1:m; label = 1:m;
  Z = zeros(m - 1, 3); r = 0;
  for e = order(:)'
    if r == m - 1, break; end
    a = P(e, 1); while parent(a) ~= a, a = parent(a); end
    b = P(e, 2); while parent(b) ~= b, b = parent(b); end
    if a == b, continue; end
    r = r + 1;
    Z(r, :) = [min(label(a), label(b)), max(label(a), label(b)), y(e)];
    parent(b) = a; label(a) = m + r;
  end
end
function T = cluster_maxclust(Z, n)
  m = size(Z, 1) + 1;
  n = max(1, min(n, m));
  parent = 1:2*m;
  for r = 1:m-n
    for c = 1:2
      a = Z(r, c); while parent(a) ~= a, a = parent(a); end
      parent(a) = m + r;
    end
  end
  T = zeros(m, 1); number = zeros(1, 2*m); next = 0;
  for i = 1:m
    a = i; while parent(a) ~= a, a = parent(a); end
    if number(a) == 0, next = next + 1; number(a) = next; end
    T(i) = number(a);
  end
end
f = fopen('mx_cluster_builtins.txt', 'w');
x = [0.3 1.1 1.9 3.2 4.0 5.5 6.1 7.8];
y = [1.0 0.6 -0.2 0.4 1.7 0.9 -0.8 0.3];
xi = [-1 0.3 0.8 2.5 4.4 6.0 7.8 9.5];
put(f, 'spline8', interp1(x, y, xi, 'spline', 'extrap'));
put(f, 'spline8_shuffled', interp1(x([3 1 8 2 5 4 7 6]), y([3 1 8 2 5 4 7 6]), xi', 'spline', 'extrap'));
put(f, 'spline4', interp1(x(1:4), y(1:4), xi, 'spline', 'extrap'));
put(f, 'spline3', interp1(x(1:3), y(1:3), xi, 'spline', 'extrap'));
put(f, 'spline2', interp1(x(1:2), y(1:2), xi, 'spline', 'extrap'));
put(f, 'spline_columns', interp1(x', [y', y'.^2], xi', 'spline', 'extrap'));
A = [1 4 -2; 7 0 3; 2 9 3; -5 1 8];
put(f, 'cumsum_matrix', cumsum(A));
put(f, 'cumsum_row', cumsum([3 -1 4 1 5]));
put(f, 'eye34', eye(3, 4));
% Seven points on a line with distinct gaps.
p = [0 1 1.5 4 4.2 9 9.7];
y = [];
for i = 1:6, for j = i+1:7, y(end+1) = abs(p(i) - p(j)); end, end
Z = linkage_single(y);
put(f, 'linkage', Z);
for n = 1:4
  put(f, sprintf('cluster%d', n), cluster_maxclust(Z, n));
end
fclose(f);
