% Reference values for the per-sample steps of the Tm editing of libTmEditor1.so, written by GNU Octave (run by
% hand from this folder:
%   octave --no-gui --quiet make_tmedit_steps.m
% ). The choice of the user's values and the page kept from the refit are transcribed from the entry's loop; the
% inputs (value columns with zeros, negatives and not-a-number, refit pages with negative elements, warning flags
% with and without element 3) are written beside the results. One line per array: name, number of dimensions,
% sizes, values.
1;

function put(fid, name, A)
  d = size(A);
  fprintf(fid, '%s %d', name, numel(d));
  fprintf(fid, ' %d', d);
  fprintf(fid, ' %.17g', A(:));
  fprintf(fid, '\n');
end

rand('seed', 11);
S = 16; K = 6;
TmValues = 60 + 35 * rand(K, S);
TmValues(rand(K, S) < 0.3) = 0;
TmValues(rand(K, S) < 0.1) = -5;
TmValues(2, 5) = NaN;
TmValues(:, 7) = 0;
Pages = rand(5, 6, S) - 0.3;
Flags = zeros(7, S);
Flags(3, 2:3:S) = 1;
Flags(4, 1:4:S) = 1;
Results = zeros(5, 6, S);
Counts = zeros(1, S);
for j = 1:S
  TmInput = TmValues(:, j);
  TmInput = sort(TmInput(TmInput > 0));
  Counts(j) = length(TmInput);
  TmResults = Pages(:, :, j);
  TmResults(TmResults < 0) = 0;
  Results(:, :, j) = TmResults;
  if Flags(3, j) == 1
    Results(1, 1:length(TmInput), j) = TmInput;
  end
end
fid = fopen('tmedit_steps_reference.txt', 'w');
put(fid, 'TmValues', TmValues);
put(fid, 'Pages', Pages);
put(fid, 'Flags', Flags);
put(fid, 'Results', Results);
put(fid, 'Counts', Counts);
fclose(fid);
