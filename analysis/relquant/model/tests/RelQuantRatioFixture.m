% Writes data/RelQuantRatioCases.txt: the replicate summaries, the target-to-reference ratio and its deviation
% of ratio results over two genes with efficiency curves (values E^Cp), for the four pairing rules and both
% replicate statistics. Run from this folder: octave --no-gui --quiet RelQuantRatioFixture.m
1;
function s = stat(x, median_)
  if numel(x) == 1
    s = x(1);
  elseif median_
    s = median(x);
  else
    s = mean(x);
  end
end
function s = sd(x)
  if numel(x) < 2
    s = 0;
  else
    s = std(x);   % divisor n - 1
  end
end
% rule: 0 one-to-one, 1 all-to-all, 2 all-to-mean, 3 mean-to-all; med: 0 mean, 1 median.
% Reference replicates carry a group (their target name) 1 or 2.
function row = ratio_case(rule, med, Et, Er, t, r, g)
  tcp = stat(t, med); tsd = sd(t);
  rcp = stat(r, med); rsd = sd(r);
  val = @(E, cp) E .^ cp;
  if rule <= 1
    ratio = val(Er, rcp) / val(Et, tcp);
    x = [];
    if numel(t) >= 2 && numel(r) >= 2
      for i = 1:numel(t)
        for j = 1:numel(r)
          x(end + 1) = val(Er, r(j)) / val(Et, t(i));
        end
      end
    end
    err = sd(x); has = numel(x) >= 2;
  else
    if rule == 2
      groups = unique(g, 'stable');
    else
      groups = 1;          % the target side is one target name
    end
    means = []; d = [];
    for k = 1:numel(groups)
      if rule == 2
        c = r(g == groups(k));
        m = val(Er, stat(c, med)) / val(Et, tcp);
        if numel(t) > 2 && numel(c) > 2
          for a = 1:numel(t)
            for b = 1:numel(c)
              d(end + 1) = (val(Er, c(b)) / val(Et, t(a)) - m) / m;
            end
          end
        end
      else
        m = val(Er, rcp) / val(Et, stat(t, med));
        if numel(r) > 2 && numel(t) > 2
          for a = 1:numel(r)
            for b = 1:numel(t)
              d(end + 1) = (val(Er, r(a)) / val(Et, t(b)) - m) / m;
            end
          end
        end
      end
      means(end + 1) = m;
    end
    G = 10 ^ mean(log10(means));
    ratio = G;
    n = numel(d);
    if n > 1
      err = G * sqrt(sum(d .^ 2) / (n - 1));
    else
      err = 0;
    end
    has = n > 1;
  end
  row = sprintf('%d %d %.17g %.17g %d%s %d%s%s %.17g %.17g %.17g %.17g %.17g %.17g %d', rule, med, Et, Er, ...
                numel(t), sprintf(' %.17g', t), numel(r), sprintf(' %.17g', r), sprintf(' %d', g), ...
                tcp, tsd, rcp, rsd, ratio, err, has);
end

cases = {
  {0, 0, 2.0, 2.0, [20.0 21.0], [22.0 22.5], [1 1]}
  {0, 1, 1.95, 1.9, [20.1 21.3 20.7], [25.2 24.8], [1 1]}
  {1, 0, 1.9, 2.0, [18.2], [23.4 23.9 24.1], [1 1 1]}
  {1, 1, 2.0, 1.85, [30.5 29.9 30.1 31.0], [26.0 26.4 25.7 26.2], [1 1 1 1]}
  {2, 0, 2.0, 1.9, [20.0 20.4 20.9], [24.0 24.3 23.8 22.1 22.6 22.2], [1 1 1 2 2 2]}
  {2, 1, 1.92, 2.0, [27.3 26.8 27.9 27.1], [21.5 21.9 22.2 21.7 19.4 19.9 19.6], [1 1 1 1 2 2 2]}
  {2, 0, 2.0, 2.0, [20.0 21.0], [22.0 22.4 22.8], [1 1 1]}
  {3, 0, 1.88, 1.97, [24.4 24.9 25.1], [20.2 20.6 19.8], [1 1 1]}
  {3, 1, 2.0, 1.9, [31.2 30.8 31.5 30.9], [22.7 23.1 22.9], [1 1 1]}
};
f = fopen('data/RelQuantRatioCases.txt', 'w');
fprintf(f, '# rule stat Et Er nT target-Cps nR reference-Cps reference-groups | TargetCp TargetCpSTD RefCp RefCpSTD Ratio RatioSTD HasError\n');
for k = 1:numel(cases)
  c = cases{k};
  fprintf(f, '%s\n', ratio_case(c{:}));
end
fclose(f);
