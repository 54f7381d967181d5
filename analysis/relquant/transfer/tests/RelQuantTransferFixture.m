% Writes data/RelQuantTransferCases.txt: median crossing points of sorted Cp vectors, efficiency-standard
% concentrations 10^12 / 2^Cp, and a pairing's normalised ratio (ratio / calibrator ratio) x factor / divisor. Run from this folder: octave --no-gui --quiet RelQuantTransferFixture.m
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
fclose(f);
