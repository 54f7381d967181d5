% Reference values of the nucleic-acid quantification and its input check (GNU Octave 7; run by hand from this
% folder: octave-cli make_naquant_reference.m). Writes naquant_reference.txt (one line per array: name, number of
% dimensions, sizes, values in storage order).
1;

function MeanFluors = mean_fluors(Fluors)
  S = columns(Fluors); MeanFluors = NaN(1, S);
  for k = 1:S MeanFluors(k) = mean(Fluors(:, k)); end
end

function [Results, ModelStats] = naquant(Concs, Replicates, SampleType, Fluors)
  MeanFluors = mean_fluors(Fluors);
  Results = zeros(3, columns(MeanFluors)); ModelStats = zeros(1, 8);
  StdList = find(SampleType == 1);
  if length(unique(Replicates(StdList))) < 2 || length(unique(Concs(StdList))) < 2 return; end
  p = polyfit(Concs(StdList), MeanFluors(StdList), 1);
  Results(1, :) = (MeanFluors - p(2)) / p(1);
  Err = corrcoef(Concs(StdList), MeanFluors(StdList)); Err = Err(1, 2);
  ModelStats = [p(1), NaN, NaN, p(2), NaN, NaN, Err, NaN];
  Results(1, find(Results(1, :) < 0)) = 0;
  MinConcs = min(Concs(find(Concs > 0)));
  Flag = find(Results(1, :) < MinConcs); Results(1, Flag) = -Results(1, Flag);
  MaxConcs = max(Concs);
  Flag = find(Results(1, :) > MaxConcs); Results(1, Flag) = -Results(1, Flag);
end

function put(f, name, a)
  fprintf(f, '%s %d', name, ndims(a)); fprintf(f, ' %d', size(a));
  fprintf(f, ' %.17g', a(:)); fprintf(f, '\n');
end

f = fopen('naquant_reference.txt', 'w');
fprintf(f, '# written by make_naquant_reference.m\n');
% Three standard concentrations in duplicate (labels 1 and 2), five unknowns, four readings per sample.
Concs = [5 5 20 20 80 80 0 0 0 0 0];
Replicates = [1 2 1 2 1 2 3 3 4 4 5];
SampleType = [1 1 1 1 1 1 0 0 2 0 0];
base = [12.1 11.8 41.5 43.0 166.2 162.9 70.4 2.0 500.0 120.7 10.3];
drift = [0.3; -0.1; 0.2; -0.4];
Fluors = repmat(base, 4, 1) + drift * [1 2 1 0.5 1 2 1 1 3 1 0.2];
Time = repmat((1:4)', 1, 11); Temps = 60 * ones(4, 11);
[R, M] = naquant(Concs, Replicates, SampleType, Fluors);
put(f, 'Time', Time); put(f, 'Temps', Temps); put(f, 'Fluors', Fluors); put(f, 'Concs', Concs);
put(f, 'Replicates', Replicates); put(f, 'SampleType', SampleType); put(f, 'Alpha', 0.05);
put(f, 'MeanFluors', mean_fluors(Fluors)); put(f, 'Results', R); put(f, 'ModelStats', M);
fclose(f);
