% Reference values of the standard curve's straight-line paths (GNU Octave 7; run by hand from this folder:
% octave-cli make_stdcurve_reference.m). A transcription of the fit and its entry, without the native curve:
% every case below stays on the straight line. Writes stdcurve_reference.txt: one line per array (name, number
% of dimensions, sizes, values in storage order).
1;

function [LogConcOut, Efficiency, FitError, SampleFlag, LinkConc, Slope, YIntercept] = fit_line(CpStdIn, LogConcStdIn, CpOut, CpInRun, LogConcInRun, Method)
  LogConcOut = zeros(size(CpOut)); Efficiency = zeros(size(CpOut)); FitError = 0;
  LinkConc = 0; Slope = 0; YIntercept = 0;
  if Method == 1
    Keep = find(CpStdIn > min(CpOut) - 2 & CpStdIn < max(CpOut) + 2);
    CpStd = CpStdIn(Keep); LogConcStd = LogConcStdIn(Keep);
  else
    CpStd = CpStdIn; LogConcStd = LogConcStdIn;
  end
  CpStd = CpStd(:); LogConcStd = LogConcStd(:);
  if ~isempty(CpInRun) MedCpInRun = median(CpInRun); else MedCpInRun = []; end
  U = unique(LogConcStd); N = length(U);
  Med = zeros(N, 1); Dev = zeros(N, 1);
  for i = 1:N
    R = find(LogConcStd == U(i));
    Med(i) = median(CpStd(R)); Dev(i) = std(CpStd(R));
  end
  if min(LogConcStd) + 10^4 * 2^-52 > max(LogConcStd)
    LogConcOut = median(LogConcStd) * ones(size(CpOut));
  else
    P = polyfit(U, Med, 1);
    Res = abs(polyval(P, U) - Med);
    FitError = sqrt(sum(Res .* Res)) / N;
    P(P == 0) = 2^-52;
    Efficiency = 10 .^ (-1 ./ (P(1) * ones(size(CpOut))));
    Slope = P(1); YIntercept = P(2);
    P = [1, -P(2)] / P(1);
    LogConcOut = polyval(P, CpOut);
    if ~isempty(MedCpInRun)
      Calc = polyval(P, MedCpInRun);
      LogConcOut = LogConcOut + mean(LogConcInRun - Calc);
    end
  end
  SampleFlag = zeros(1, numel(CpOut));
  SampleFlag(find(LogConcOut < min(LogConcStdIn))) = 1;
  SampleFlag(find(LogConcOut > max(LogConcStdIn))) = 1;
end

function put(f, name, a)
  fprintf(f, '%s %d', name, ndims(a)); fprintf(f, ' %d', size(a));
  fprintf(f, ' %.17g', a(:)); fprintf(f, '\n');
end

f = fopen('stdcurve_reference.txt', 'w');
fprintf(f, '# written by make_stdcurve_reference.m\n');
cases = {};
% A straight line through five concentrations in triplicate, samples inside and outside the range.
lc = kron(1:5, [1 1 1])';
cp = 36 - 3.32 * lc + [0.11 -0.07 0.02 -0.15 0.09 0.04 0.12 -0.02 -0.08 0.05 -0.11 0.03 0.07 -0.04 0.01]';
cases{end+1} = {'line', cp, lc, [33.1; 27.5; 22.4; 19.9; 17.3; 37.8], [], [], 2};
% Method 1: the standards more than 2 cycles away from the samples leave the fit, not the range.
cp2 = 35 - 3.4 * lc + 0.3 * (lc - 3) .^ 2 + [0.05 -0.02 0.01 -0.04 0.03 0.02 0.06 -0.01 -0.03 0.02 -0.05 0.01 0.03 -0.02 0.01]';
cases{end+1} = {'window', cp2, lc, [27.0; 25.5; 24.2; 23.9], [], [], 1};
% All standards at one concentration.
cases{end+1} = {'single', [24.1; 24.3; 23.9], [3; 3; 3], [20.5; 24.2; 30.1], [], [], 2};
% A calibrator of known concentration measured in the run shifts every result.
cases{end+1} = {'shift', cp, lc, [33.1; 27.5; 22.4; 19.9], [26.2 26.4 26.3], 2.85, 2};
for k = 1:numel(cases)
  c = cases{k}; n = c{1};
  put(f, [n '_CpStdIn'], c{2}); put(f, [n '_LogConcStdIn'], c{3}); put(f, [n '_CpOut'], c{4});
  put(f, [n '_CpInRun'], c{5}); put(f, [n '_LogConcInRun'], c{6}); put(f, [n '_Method'], c{7});
  [L, E, F, S, K, M, Y] = fit_line(c{2}, c{3}, c{4}, c{5}, c{6}, c{7});
  put(f, [n '_LogConcOut'], L); put(f, [n '_Efficiency'], E); put(f, [n '_FitError'], F);
  put(f, [n '_SampleFlag'], S); put(f, [n '_LinkConc'], K); put(f, [n '_Slope'], M); put(f, [n '_YIntercept'], Y);
end
fclose(f);
