object ProbeForm: TProbeForm
  Caption = #26085'-'#26412
  object Probe1: TProbe
    Value = 7
    OnClick = Clicked
    object Probe2: TProbe
    end
  end
end
