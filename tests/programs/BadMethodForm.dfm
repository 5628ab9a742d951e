object BadMethodForm: TBadMethodForm
  Caption = 'Bad method'
  object Box: TPickChar
    OnClick = BoxClik
  end
end
