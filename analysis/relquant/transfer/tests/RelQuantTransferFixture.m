% Writes data/RelQuantTransferCases.txt: median crossing points of sorted Cp vectors, efficiency-standard
% concentrations 10^12 / 2^Cp, a pairing's normalised ratio (ratio / calibrator ratio) x factor / divisor, and
% single-colour pairings of triplicates over two efficiency standards (E = 2): ratios of the medians, calibrator
% ratios, normalised ratios and the three errors over every pair of Cps. Run from this folder: octave --no-gui --quiet RelQuantTransferFixture.m
rand("seed", 150);
f = fopen("data/RelQuantTransferCases.txt", "w");
for n = 1:9
  x = sort(15 + 25 * rand(1, n));
  fprintf(f, "median %d", n);
  fprintf(f, " %.17g", x);
  fprintf(f, " %.17g\n", median(x));
end
for cp = [12.5 20 27.25 33.125 40]
  fprintf(f, "efficiency %.17g %.17g\n", cp, 1e12 / 2 ^ cp);
end
for k = 1:6
  r = 10 ^ (4 * rand() - 2); c = 10 ^ (4 * rand() - 2); m = 0.5 + 4 * rand(); d = 0.5 + 4 * rand();
  fprintf(f, "normalized %.17g %.17g %.17g %.17g %.17g\n", r, c, m, d, (r / c) * m / d);
end
function s = pairstd(t, r)
  v = [];
  for a = sort(t)
    for b = sort(r)
      v(end + 1) = 2 ^ b / 2 ^ a;
    end
  end
  s = v;
end
for k = 1:5
  t = 20 + 5 * rand(1, 3); r = 18 + 5 * rand(1, 3); ct = 22 + 3 * rand(1, 3); cr = 19 + 3 * rand(1, 3);
  m = 0.5 + 4 * rand(); d = 0.5 + 4 * rand();
  u = pairstd(t, r); c = pairstd(ct, cr);
  n = [];
  for a = u
    for b = c
      n(end + 1) = a / b * (m / d);
    end
  end
  ratio = 2 ^ median(r) / 2 ^ median(t); cal = 2 ^ median(cr) / 2 ^ median(ct);
  fprintf(f, "scpairing");
  fprintf(f, " %.17g", [t r ct cr m d ratio cal (ratio / cal) * m / d std(u) std(c) std(n)]);
  fprintf(f, "\n");
end
fclose(f);
