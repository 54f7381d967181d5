% Reference values for the shared shoulder marks of a group, the clean-up and the melt-call steps of the block Tm
% calling of libMeltGenotyper2.so, written by GNU Octave (run by hand from this folder:
%   octave --no-gui --quiet make_tmcall_steps.m
% ). The three steps are transcribed from their descriptions; the inputs (pages with impossible peaks, peak counts,
% derivative curves of varying roughness, noise levels around 0.1, groups of accepted members) are written beside
% the results. One line per array: name, number of dimensions, sizes, values.
1;

function put(fid, name, A)
  d = size(A);
  fprintf(fid, '%s %d', name, numel(d));
  fprintf(fid, ' %d', d);
  fprintf(fid, ' %.17g', A(:));
  fprintf(fid, '\n');
end

function [Results, NumMelts] = CleanUp(Results, NumMelts)
  S = numel(NumMelts);
  for j = 1:S
    n = NumMelts(j);
    NegWide = find(Results(2, 1:n, j) <= 0);
    NegArea = find(Results(3, 1:n, j) <= 0);
    NegHigh = find(Results(4, 1:n, j) <= 0);
    Remove = unique([NegWide, NegArea, NegHigh]);
    if ~isempty(Remove)
      Results(:, Remove, j) = 0;
      Keep = find(Results(1, :, j) > 0);
      NumMelts(j) = length(Keep);
      SaveResults = Results(:, Keep, j);
      Results(:, :, j) = 0;
      Results(:, 1:length(Keep), j) = SaveResults;
    end
  end
end

function Results = AverageShoulders(Results, Accepted, StdNumMelts)
  NumAccept = length(Accepted);
  if NumAccept > 1
    ShoulderValue = round(mean(Results(5, 1:StdNumMelts, Accepted), 3));
    Results(5, 1:StdNumMelts, Accepted) = repmat(ShoulderValue, [1 1 NumAccept]);
  end
end

function CallOut = MeltCall(NumMelts, dFluors, Noise, CallIn)
  CallOut = CallIn;
  Negs = find(NumMelts == 0);
  CallOut(Negs) = 1;
  NonNegs = find(CallOut ~= 1);
  CallOut(NonNegs) = 0;
  M = size(dFluors, 1);
  dFlorScale = (dFluors - repmat(min(dFluors), M, 1)) ./ repmat(max(dFluors) - min(dFluors), M, 1);
  R = 2:M-1;
  d2FS = dFlorScale(R - 1, :) - 2 * dFlorScale(R, :) + dFlorScale(R + 1, :);
  d2FS = median(abs(d2FS));
  WeakPos = intersect(NonNegs, find(d2FS > 0.02));
  WeakPos = intersect(WeakPos, find(Noise > 0.1));
  CallOut(WeakPos) = 2;
end

rand('seed', 7);
S = 24; M = 128;
Results = zeros(5, 6, S);
NumMelts = zeros(1, S);
for j = 1:S
  n = mod(j, 7);
  NumMelts(j) = n;
  for p = 1:n
    Results(:, p, j) = [60 + 35 * rand(); rand() - 0.2; rand() - 0.2; rand() - 0.2; round(rand())];
  end
  if mod(j, 5) == 0
    Results(:, :, j) = abs(Results(:, :, j)) + 0.01;  % a page without impossible peaks
  end
end
T = linspace(60, 95, M)';
dFluors = zeros(M, S);
for j = 1:S
  rough = 0.002 * mod(j, 4) * (-1) .^ (1:M)';
  dFluors(:, j) = -exp(-((T - 70 - j) / 1.5) .^ 2) + rough;
end
dFluors(:, 3) = 0.5;  % flat: scales to not-a-number, never weak
dFluors(40, 11) = NaN;  % one missing reading: the median of its second differences is not a number, never weak
% A page whose only counted peak is impossible but which holds a peak beyond its count: the clean-up keeps every
% column with a positive Tm, that one included.
Results(:, :, 8) = 0; NumMelts(8) = 1;
Results(:, 1, 8) = [71; -0.2; 0.4; 0.3; 0];
Results(:, 3, 8) = [83; 0.6; 0.5; 0.4; 1];
Noise = 0.05 + 0.01 * (0:S-1);
Noise(12) = 0.1;
CallIn = zeros(1, S); CallIn(4) = 1; CallIn(9) = 2;
[CleanResults, CleanNumMelts] = CleanUp(Results, NumMelts);
CallOut = MeltCall(CleanNumMelts, dFluors, Noise, CallIn);

% Shared shoulder marks of accepted group members, applied one group after another to ten pages: three members,
% two whose marks meet halfway (either sign), one member alone, four members over six peaks, no peak.
Pages = 60 + 35 * rand(5, 6, 10);
Pages(5, :, :) = floor(rand(1, 6, 10) * 4) - 1;
Pages(5, 1:2, 1) = [0 -1]; Pages(5, 1:2, 4) = [1 0];
Groups = {[2 5 7], [1 4], [3], [6 8 9 10], [2 9]};
GroupPeaks = [3 2 4 6 0];
Shouldered = Pages;
for g = 1:numel(Groups)
  Shouldered = AverageShoulders(Shouldered, Groups{g}, GroupPeaks(g));
end

fid = fopen('tmcall_steps_reference.txt', 'w');
put(fid, 'Results', Results);
put(fid, 'NumMelts', NumMelts);
put(fid, 'dFluors', dFluors);
put(fid, 'Noise', Noise);
put(fid, 'CleanResults', CleanResults);
put(fid, 'CleanNumMelts', CleanNumMelts);
put(fid, 'CallOut', CallOut);
put(fid, 'ShoulderPages', Pages);
put(fid, 'ShoulderPeaks', GroupPeaks);
for g = 1:numel(Groups) put(fid, sprintf('ShoulderGroup%d', g), Groups{g}); end
put(fid, 'ShoulderResults', Shouldered);
fclose(fid);
