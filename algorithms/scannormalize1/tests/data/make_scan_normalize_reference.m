% Reference values of the scanning normalisation (GNU Octave 7; run by hand from this folder:
%   octave --no-gui --quiet make_scan_normalize_reference.m   and commit scan_normalize_reference.txt).
% A small synthetic run (melt curves on sloping baselines, one of small range, one with two transitions, one with
% crossing baselines) normalised between given windows, scored by the fit objective and searched for its windows
% by the transcriptions in scan_normalize_routines.m. Each line: name, number of dimensions, the sizes, then the
% values in storage order (texts as character codes); the inputs are written too, so the tests read them.
source('scan_normalize_routines.m');
f = fopen('scan_normalize_reference.txt', 'w');
function put(f, name, x)
  x = double(x);
  d = size(x);
  fprintf(f, '%s %d', name, numel(d));
  fprintf(f, ' %d', d);
  fprintf(f, ' %.17g', x(:));
  fprintf(f, '\n');
end
function y = melt(T, Tm, w, hi0, hi1, lo0, lo1)
  s = 1 ./ (1 + exp(-(T - Tm) / w));
  y = (hi0 + hi1 * (T - 65)) .* (1 - s) + (lo0 + lo1 * (T - 65)) .* s;
end
T = (65:0.2:95)'; M = numel(T);
Tm = [80 80.3 79.8 80.6 80.1 80.2 80.0 80.4];
F = zeros(M, 8);
for k = 1:8
  F(:, k) = melt(T, Tm(k), 0.6 + 0.05 * k, 1000 + 20 * k, -8 - k, 150 + 5 * k, -2) + 0.5 * sin(3.7 * T + k);
end
F(:, 6) = 0.1 * F(:, 6) + 90;                                    % small range: set aside by the scale filter
F(:, 7) = 0.5 * melt(T, 77, 0.5, 1000, -8, 500, -4) + 0.5 * melt(T, 83, 0.5, 500, -4, 150, -2);
D = zeros(M, 8); D(2:M-1, :) = (F(3:M, :) - F(1:M-2, :)) / 0.4; D(1, :) = D(2, :); D(M, :) = D(M - 1, :);
put(f, 'run_T', T); put(f, 'run_F', F); put(f, 'run_D', D);

% Normalisation between given windows, the objective of the result (differences over one step, as the search
% takes them) and of one sample alone.
L = [70 72 88 90];
[NT, NF, NDF, E] = ScanningNormalizeFluors(L, T, F);
put(f, 'man_NT', NT); put(f, 'man_NF', NF); put(f, 'man_NDF', NDF); put(f, 'man_Err', double(E));
R = 2:size(NT, 1) - 1; dNF = (NF(R + 1, :) - NF(R - 1, :)) / 0.2;
put(f, 'obj_all', ScanningNormalizeFitObjective(NF, dNF));
put(f, 'obj_one', ScanningNormalizeFitObjective(NF(:, 1), dNF(:, 1)));
put(f, 'obj_two', ScanningNormalizeFitObjective(NF(:, [2 7]), dNF(:, [2 7])));
% Narrow windows close to the ends of the data.
L2 = [65.6 66.2 93.6 94.2];
[NT, NF, NDF] = ScanningNormalizeFluors(L2, T, F(:, 1:3));
put(f, 'edge_NT', NT); put(f, 'edge_NF', NF); put(f, 'edge_NDF', NDF);
% A sample whose two baselines cross inside the range comes back as zeros.
V = [F(:, 1), 100 + 20 * abs(T - 80)];
[NT, NF, NDF, E] = ScanningNormalizeFluors(L, T, V);
put(f, 'cross_NF', NF); put(f, 'cross_NDF', NDF);

% The window search on the whole run.
[TL, TR, Negs, E] = ScanningAutoNormalizeFluors(T, F, D);
put(f, 'auto_TL', TL); put(f, 'auto_TR', TR); put(f, 'auto_Negs', Negs); put(f, 'auto_Err', double(E));
% The search on the run without the two-transition sample.
[TL, TR, Negs, E] = ScanningAutoNormalizeFluors(T, F(:, [1:5 8]), D(:, [1:5 8]));
put(f, 'auto1_TL', TL); put(f, 'auto1_TR', TR); put(f, 'auto1_Negs', Negs);
fclose(f);
